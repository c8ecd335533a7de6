// The program's start: the splash TApres, the "Light" style and the windows made for the whole run, in order.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QLabel;
class QProgressBar;
class QTranslator;
class TDM1;
class TDMEnvio;
class TFrmMenu;

// The splash: title, progress gauge and status line.
class TApres : public QWidget {
  Q_OBJECT
 public:
  explicit TApres(QWidget *parent = nullptr);
  void Passo();                          // one gauge step
  void Status(const QString &texto);     // the status line, repainted at once
  QProgressBar *Gauge = nullptr;
  QLabel *Panel = nullptr;  // status
};

// The data modules of the run (set by the start-up).
extern TDM1 *DM1;
extern TDMEnvio *DMEnvio;

class TStartup {
 public:
  explicit TStartup(QString databaseLink = "FILE NAME=Kolva.udl", QString serverLink = "FILE NAME=Servidor.udl");
  ~TStartup();
  TStartup(const TStartup &) = delete;
  TStartup &operator=(const TStartup &) = delete;

  // Makes the sale screen (tests give a screen of their own).
  std::function<std::unique_ptr<TFrmMenu>(TDM1 &)> MenuFactory;
  // Called at each status text and gauge step (tests record them).
  std::function<void(const QString &status, int gauge)> OnProgress;

  // Steps 1 to 5 of the start (the message loop is the caller's): splash, style, the data
  // modules, then the windows in order. The splash is freed also when a creation fails.
  void Run(QApplication &app);

  TFrmMenu *Menu() const { return menu_.get(); }
  // The classes created, in creation order.
  const QStringList &Criados() const { return criados_; }
  int GaugeFinal() const { return gauge_; }
  bool EstiloAplicado() const { return estilo_; }
  // Qt's own dialogs and texts in Portuguese (qtbase_pt_BR), installed for the run.
  bool TraducaoQtCarregada() const { return tradutor_ != nullptr; }

 private:
  void Criar(const QString &classe, const std::function<QObject *()> &criar);

  QString databaseLink_, serverLink_;
  std::unique_ptr<TDM1> dm1_;
  std::unique_ptr<TDMEnvio> dmEnvio_;
  std::unique_ptr<TFrmMenu> menu_;
  QStringList criados_;
  int gauge_ = 0;
  bool estilo_ = false;
  std::unique_ptr<QTranslator> tradutor_;
};
