// The lists of the touch page: groups, sub-groups, product tiles, and the pad lists of the group buttons.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "platform/db/dataset.h"

class TADOConnection;
class TTelaPedidos;

class TListasTouch {
 public:
  // `tela` is the sale screen's own connection (groups and sub-groups), `dados` the data module's (products).
  TListasTouch(TADOConnection *tela, TADOConnection *dados);

  TADOQuery Grupos2;       // the group list: every group, read at start
  TADOQuery TabSubGrupos;  // the sub-group strip: empty at start
  TADOQuery CadProd1;      // the pad list of the group buttons
  TADOQuery CadProd2;      // the next page of a group button
  TADOQuery CadProd3;      // the tile list
  // Grupos1 and Grupos3 … Grupos12: the group-pad lists (index 1 is the group list itself).
  TADOQuery &GrupoPad(int n);

  void AbrirGrupos();                // at start and on reload: every row of Grupos
  // A group tile touched (the group list's current row): its products and its sub-groups.
  void GrupoTocado(bool porIndice = false);
  // A sub-group tile touched (the strip's current row): every product of that sub-group name.
  void SubGrupoTocado();
  void SelecionarTodos();            // "Selecionar todos"
  void SubGruposDoGrupoAtual();      // the strip of the group list's current group

  // The operations no control is bound to.
  void DBCtrlGrid5Click(TTelaPedidos &tela);
  void UpdateGrupoClick();
  void SpeedButton13Click(TTelaPedidos &tela);  // one tile back
  void SpeedButton14Click(TTelaPedidos &tela);  // one tile forward
  void Image12Click();
  void VazioClick(int n);            // group button 1 to 12
  void SpeedAtualizaClick();
  void SpeedButton45454Click();
  void cxDBVerticalGrid6Click(TTelaPedidos &tela);

 private:
  // A group button's steps 2 to 4: the pad list's eighth product bounds the next page. An empty order is
  // the least sold first, then by name from Z to A.
  void ProximaPagina(const QString &condicao, const QVariantList &inicio, const QString &ordem = {});
  std::array<std::unique_ptr<TADOQuery>, 12> pads_;
  bool tilesNoInicio_ = true, tilesNoFim_ = false;
};

// Products that are not raw material.
QString SemMateria();
