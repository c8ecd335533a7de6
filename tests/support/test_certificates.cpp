// Makes the test certificates with the openssl command (and the expired one with the library).
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "support/test_paths.h"

namespace {

// Builds the certificate set that the TLS and signing tests share and hands it out through Certs.
// Make looks for a finished set in the temp directory and, failing that, has Generate build one in
// a private folder, which is then renamed into place. Generate works mostly by running openssl in
// a shell, where each command relies on files left by earlier ones, so the order matters. A
// command that fails throws, which keeps a half-made set from being moved to the shared place.
void Must(const std::string &cmd) {
  if (Run(cmd) != 0) throw std::runtime_error("falhou: " + cmd);
}

void WriteText(const std::filesystem::path &p, const std::string &s) {
  std::ofstream(p, std::ios::binary) << s;
}

// Returns the command's standard output; fgets may deliver a long line in pieces, which are simply
// joined. Gives an empty string if the command cannot be started.
std::string Capture(const std::string &cmd) {
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}

// Makes a self-signed certificate valid from ten days ago until yesterday and packs it with its
// key. Needs Paths to have run, as it writes to ExpiredPfx.
void MakeExpired(const TestCerts &c) {
  EVP_PKEY *key = EVP_RSA_gen(2048);
  X509 *x = X509_new();
  // X.509 counts versions from zero, so 2 means version 3.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 4242);
  X509_gmtime_adj(X509_getm_notBefore(x), -10L * 86400);
  X509_gmtime_adj(X509_getm_notAfter(x), -1L * 86400);
  X509_set_pubkey(x, key);
  X509_NAME *name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("EMPRESA VENCIDA:12345678000195"),
                             -1, -1, 0);
  // Issuer equals subject, and the signature below uses the certificate's own key.
  X509_set_issuer_name(x, name);
  X509_sign(x, key, EVP_sha256());
  // The null means no extra certificates, and the zeros leave ciphers and iteration counts to the
  // library's defaults.
  PKCS12 *p12 = PKCS12_create(c.Senha.c_str(), "vencido", key, x, nullptr, 0, 0, 0, 0, 0);
  unsigned char *der = nullptr;
  // With `der` null, the library allocates the buffer itself, hence the OPENSSL_free below.
  int n = i2d_PKCS12(p12, &der);
  WriteText(c.ExpiredPfx, std::string(reinterpret_cast<char *>(der), static_cast<std::size_t>(n)));
  OPENSSL_free(der);
  PKCS12_free(p12);
  X509_free(x);
  EVP_PKEY_free(key);
}

// Derives every path from Dir alone, so it must run again whenever Dir changes; it creates
// nothing.
void Paths(TestCerts &c) {
  auto p = [&](const char *n) { return c.Dir / n; };
  c.CaPem = p("ca.pem");
  c.ServerPem = p("server.pem");
  c.ServerKey = p("server.key");
  c.RogueServerPem = p("rogue.pem");
  c.RogueServerKey = p("rogue.key");
  c.WrongHostPem = p("wronghost.pem");
  c.WrongHostKey = p("wronghost.key");
  c.ChainRootPem = p("chainroot.pem");
  c.ChainIntermediatePem = p("chainint.pem");
  c.ChainedServerPem = p("chained.pem");
  c.ChainedServerKey = p("chained.key");
  c.ChainedServerFullPem = p("chainedfull.pem");
  c.ClientPem = p("client.pem");
  c.LegacyPfx = p("legacy.pfx");
  c.CurrentPfx = p("current.pfx");
  c.SanCnpjPfx = p("sancnpj.pfx");
  c.SanCpfPfx = p("sancpf.pfx");
  c.ExpiredPfx = p("expired.pfx");
}

void Generate(TestCerts &c) {
  auto p = [&](const char *n) { return c.Dir / n; };
  // Each command gets its own shell, so each one has to enter the folder anew; the quotes allow
  // for spaces in its path.
  const std::string d = "cd '" + c.Dir.string() + "' && ";
  const std::string q = " 2>/dev/null";

  WriteText(p("server.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
  WriteText(p("chained.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
  // pathlen:0 lets this intermediate sign server certificates but no further authority below it.
  WriteText(p("chainint.ext"), "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n");
  WriteText(p("wronghost.ext"), "subjectAltName=DNS:outro.example.com\nextendedKeyUsage=serverAuth\n");
  WriteText(p("client.ext"), "keyUsage=digitalSignature,nonRepudiation,keyEncipherment\nextendedKeyUsage=clientAuth,emailProtection\n");
  // The subject issued with these extensions has no number after its name, so the CNPJ
  // 12345678000195 is found only in the otherName entry.
  WriteText(p("sancnpj.ext"),
            "keyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n"
            "subjectAltName=otherName:2.16.76.1.3.4;OCTETSTRING:01011980111444777350000000000000000000000000000000,"
            "otherName:2.16.76.1.3.3;OCTETSTRING:12345678000195\n");
  WriteText(p("sancpf.ext"),
            "keyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n"
            "subjectAltName=otherName:2.16.76.1.3.1;OCTETSTRING:011019801114447773500000000000000000000000000\n");

  Must(d + "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -subj '/C=BR/O=ICP-Brasil/CN=AC TESTE RFB v5'" + q);
  Must(d + "openssl req -x509 -newkey rsa:2048 -nodes -keyout rogueca.key -out rogueca.pem -days 3650 -subj '/CN=AC ESTRANHA'" + q);
  // Makes a key and a request, then has `ca` sign it. The authority's .pem and .key and the
  // extension file must exist already. "rogue" borrows server.ext, so it carries the same host
  // names as the good server and fails on its issuer.
  auto issue = [&](const std::string &name, const std::string &subj, const std::string &ca) {
    Must(d + "openssl req -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name + ".csr -subj '" + subj + "'" + q);
    Must(d + "openssl x509 -req -in " + name + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -CAcreateserial -days 825 -extfile " +
         (name == "rogue" ? std::string("server") : name) + ".ext -out " + name + ".pem" + q);
  };
  issue("server", "/CN=localhost", "ca");
  Must(d + "openssl req -x509 -newkey rsa:2048 -nodes -keyout chainroot.key -out chainroot.pem -days 3650 -subj "
           "'/C=BR/O=ICP-Brasil/CN=AC RAIZ TESTE v10'" + q);
  issue("chainint", "/C=BR/O=ICP-Brasil/CN=AC TESTE SSL G1", "chainroot");
  issue("chained", "/CN=localhost", "chainint");
  // Server certificate first, then its intermediate: the order in which a TLS server sends its
  // chain. The root stays out, since the client must already have it.
  WriteText(p("chainedfull.pem"), ReadBytes(p("chained.pem")) + ReadBytes(p("chainint.pem")));
  issue("rogue", "/CN=127.0.0.1", "rogueca");
  issue("wronghost", "/CN=outro.example.com", "ca");
  issue("client", "/C=BR/O=ICP-Brasil/OU=AR TESTE/CN=EMPRESA TESTE:12345678000195", "ca");
  issue("sancnpj", "/C=BR/O=ICP-Brasil/CN=EMPRESA SEM DOCUMENTO NO NOME", "ca");
  issue("sancpf", "/C=BR/O=ICP-Brasil/CN=FULANO DE TAL", "ca");
  const std::string pass = " -passout pass:" + c.Senha;
  // Same certificate and key as current.pfx, but encrypted with the old algorithms that OpenSSL 3
  // keeps behind -legacy.
  Must(d + "openssl pkcs12 -export -legacy -in client.pem -inkey client.key -certfile ca.pem -out legacy.pfx" + pass + q);
  Must(d + "openssl pkcs12 -export -in client.pem -inkey client.key -certfile ca.pem -out current.pfx" + pass + q);
  Must(d + "openssl pkcs12 -export -in sancnpj.pem -inkey sancnpj.key -out sancnpj.pfx" + pass + q);
  Must(d + "openssl pkcs12 -export -in sancpf.pem -inkey sancpf.key -out sancpf.pfx" + pass + q);
  std::string serial = Capture(d + "openssl x509 -in client.pem -noout -serial");
  // openssl prints "serial=1A2B" and a line break; this and the loop below leave "1A2B".
  serial = serial.substr(serial.find('=') + 1);
  while (!serial.empty() && (serial.back() == '\n' || serial.back() == '\r')) serial.pop_back();
  c.ClientSerialHex = serial;
  WriteText(p("serial.txt"), serial);
  MakeExpired(c);
}


// Key generation takes seconds and every test runs as its own process, so one set is made per machine and
// reused: it is made in a private folder and moved into place whole.
TestCerts Make() {
  // The user id keeps the sets of different users apart. An existing folder is reused as it is, so
  // a change in what Generate writes takes effect only under a new folder name.
  const auto shared = std::filesystem::temp_directory_path() / ("pdv-dfe-certs-v2-" + std::to_string(getuid()));
  TestCerts c;
  // The folder arrives by a single rename, so finding this one file means that the whole set is
  // there.
  if (!std::filesystem::exists(shared / "serial.txt")) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pdv-dfe-certs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    c.Dir = pattern;
    Paths(c);
    Generate(c);
    std::error_code ec;
    // Both folders lie in the temp directory, so the move is one step. It fails when the target
    // already holds files; this copy is then deleted and the existing set used.
    std::filesystem::rename(c.Dir, shared, ec);
    if (ec) std::filesystem::remove_all(c.Dir, ec);  // another test program got there first
  }
  // The paths still point into the private folder, which is gone by now, so everything is derived
  // again from the shared one.
  c = TestCerts();
  c.Dir = shared;
  Paths(c);
  c.ClientSerialHex = testsupport::ReadFile(shared / "serial.txt");
  return c;
}

}  // namespace

// std::system returns a wait status, not the exit code: an exit with 3 comes back as 3 only after
// unpacking. A command ended by a signal gives -1.
int Run(const std::string &command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ReadBytes(const std::filesystem::path &file) { return testsupport::ReadFile(file); }

// Made at the first call and kept until the program ends, so the reference stays valid. If Make
// throws, the next call tries again.
const TestCerts &Certs() {
  static const TestCerts certs = Make();
  return certs;
}
