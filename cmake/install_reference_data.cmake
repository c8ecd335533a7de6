# Puts the reference data the program reads beside itself into its folder: "VUDiIBGE.txt" (municipalities),
# "ICP-Brasil.pem" (roots and SSL intermediates the SEFAZ servers chain to) and "Schemas/" (NF-e schemas).
# cmake -DDATA=<dfe/data> -DDEST=<program folder> -DSTAMP=<stamp file> -P install_reference_data.cmake
file(MAKE_DIRECTORY ${DEST})
file(COPY_FILE ${DATA}/municipios.csv ${DEST}/VUDiIBGE.txt ONLY_IF_DIFFERENT)
file(READ ${DATA}/icp-brasil/icp-brasil-roots.pem roots)
file(READ ${DATA}/icp-brasil/icp-brasil-intermediates.pem intermediates)
file(WRITE ${DEST}/ICP-Brasil.pem.new "${roots}\n${intermediates}")
file(COPY_FILE ${DEST}/ICP-Brasil.pem.new ${DEST}/ICP-Brasil.pem ONLY_IF_DIFFERENT)
file(REMOVE ${DEST}/ICP-Brasil.pem.new)
file(COPY ${DATA}/schemas/PL_009_V4/ DESTINATION ${DEST}/Schemas)
file(TOUCH ${STAMP})
