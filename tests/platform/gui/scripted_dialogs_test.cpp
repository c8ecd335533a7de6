// The scripted dialog service and the helpers: queued answers, recorded questions, loud failures.
#include "platform/gui/scripted_dialogs.h"

#include <gtest/gtest.h>

#include "platform/gui/qt_dialogs.h"

namespace {

TEST(ScriptedDialogs, AnswersInOrderAndRecordsEveryQuestion) {
  ScriptedDialogs dialogs;
  dialogs.QueueAnswer(DialogResult::Yes);
  dialogs.QueueInput(QStringLiteral("123.456.789-09"));
  dialogs.QueueAnswer(DialogResult::Cancel);
  dialogs.QueueInputCancel();
  dialogs.QueueAnswer(DialogResult::Ok);

  EXPECT_EQ(Ask(QStringLiteral("Deseja CPF/CNPJ na nota?")), DialogResult::Yes);
  EXPECT_EQ(InputBox(QStringLiteral("CPF / CNPJ"), QStringLiteral("Digite o CPF / CNPJ do cliente"), QString()),
            QStringLiteral("123.456.789-09"));
  EXPECT_EQ(Ask(QStringLiteral("Continuar?"), DialogFlags::OkCancel), DialogResult::Cancel);
  EXPECT_EQ(InputBox(QStringLiteral("Valor"), QStringLiteral("Digite o valor"), QStringLiteral("0")),
            QStringLiteral("0"))
      << "a cancelled input box gives its default";
  ShowError(QStringLiteral("Caixa não aberto"));
  EXPECT_EQ(dialogs.Pending(), 0);

  const auto &asked = dialogs.Asked();
  ASSERT_EQ(asked.size(), 5);
  EXPECT_EQ(asked[0].kind, ScriptedDialogs::Question::Message);
  EXPECT_EQ(asked[0].flags, DialogFlags::YesNo | DialogFlags::IconQuestion);
  EXPECT_EQ(asked[1].kind, ScriptedDialogs::Question::Input);
  EXPECT_EQ(asked[1].caption, QStringLiteral("CPF / CNPJ"));
  EXPECT_EQ(asked[3].value, QStringLiteral("0")) << "the proposed value is recorded";
  EXPECT_EQ(asked[4].flags, DialogFlags::Ok | DialogFlags::IconError);
  EXPECT_EQ(dialogs.AskedTexts().last(), QStringLiteral("Caixa não aberto"));
}

TEST(ScriptedDialogs, InputQueryKeepsTheValueOnCancelAndRecordsPasswords) {
  ScriptedDialogs dialogs;
  dialogs.QueueInputCancel();
  dialogs.QueueInput(QStringLiteral("segredo"));
  QString value = QStringLiteral("antes");
  EXPECT_FALSE(Dialogs().InputQuery(QStringLiteral("Senha"), QStringLiteral("Entre com a sua senha"), value, true));
  EXPECT_EQ(value, QStringLiteral("antes"));
  EXPECT_TRUE(Dialogs().InputQuery(QStringLiteral("Senha"), QStringLiteral("Entre com a sua senha"), value, true));
  EXPECT_EQ(value, QStringLiteral("segredo"));
  EXPECT_TRUE(dialogs.Asked().front().password);
}

TEST(ScriptedDialogs, UnscriptedQuestionsFailLoudly) {
  struct Case {
    const char *name;
    std::function<void(ScriptedDialogs &)> queue;
    std::function<void()> ask;
  } cases[] = {
      {"message box with nothing queued", [](ScriptedDialogs &) {}, [] { ShowMessage(QStringLiteral("x")); }},
      {"input queued for a message box", [](ScriptedDialogs &d) { d.QueueInput(QStringLiteral("1")); },
       [] { ShowMessage(QStringLiteral("x")); }},
      {"answer queued for an input box", [](ScriptedDialogs &d) { d.QueueAnswer(DialogResult::Ok); },
       [] { InputBox(QStringLiteral("c"), QStringLiteral("p"), QString()); }},
      {"Yes for a box with OK alone", [](ScriptedDialogs &d) { d.QueueAnswer(DialogResult::Yes); },
       [] { ShowWarning(QStringLiteral("x")); }},
      {"OK for a Yes/No box", [](ScriptedDialogs &d) { d.QueueAnswer(DialogResult::Ok); },
       [] { Ask(QStringLiteral("x")); }},
  };
  for (const auto &c : cases) {
    ScriptedDialogs dialogs;
    c.queue(dialogs);
    EXPECT_THROW(c.ask(), UnscriptedDialog) << c.name;
  }

  ScriptedDialogs dialogs;
  QStringList failures;
  dialogs.SetOnUnscripted([&](const QString &why) { failures << why; });
  EXPECT_EQ(Ask(QStringLiteral("Deseja continuar?"), DialogFlags::OkCancel), DialogResult::Cancel);
  EXPECT_EQ(Ask(QStringLiteral("Sim ou não?")), DialogResult::None);
  EXPECT_EQ(failures.size(), 2);
  EXPECT_TRUE(failures.first().contains(QStringLiteral("Deseja continuar?")));
}

TEST(ScriptedDialogs, InstallsItselfWhileItLives) {
  DialogService *before = &Dialogs();
  {
    ScriptedDialogs outer;
    EXPECT_EQ(&Dialogs(), &outer);
    {
      ScriptedDialogs inner;
      EXPECT_EQ(&Dialogs(), &inner);
    }
    EXPECT_EQ(&Dialogs(), &outer);
  }
  EXPECT_EQ(&Dialogs(), before);
  EXPECT_NE(dynamic_cast<QtDialogService *>(&Dialogs()), nullptr) << "the Qt service by default";
}

TEST(DialogButtonsOf, EachButtonSet) {
  struct Case {
    const char *name;
    int flags;
    QList<int> buttons;
  } cases[] = {
      {"OK", DialogFlags::Ok | DialogFlags::IconWarning, {DialogResult::Ok}},
      {"OK and Cancel", DialogFlags::OkCancel, {DialogResult::Ok, DialogResult::Cancel}},
      {"Yes and No", DialogFlags::YesNo | DialogFlags::DefaultButton2, {DialogResult::Yes, DialogResult::No}},
      {"Yes, No and Cancel", DialogFlags::YesNoCancel, {DialogResult::Yes, DialogResult::No, DialogResult::Cancel}},
      {"Retry and Cancel", DialogFlags::RetryCancel, {DialogResult::Retry, DialogResult::Cancel}},
      {"Abort, Retry and Ignore", DialogFlags::AbortRetryIgnore,
       {DialogResult::Abort, DialogResult::Retry, DialogResult::Ignore}},
  };
  for (const auto &c : cases) EXPECT_EQ(DialogButtonsOf(c.flags), c.buttons) << c.name;
}

}  // namespace
