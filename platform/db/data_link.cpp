// Reading and parsing of data-link files.
#include "platform/db/data_link.h"

#include <QFile>
#include <QStringDecoder>

#include "platform/db/db_error.h"

// Scans the entries instead of using the map's own lookup, which is case-sensitive. Keys differing
// only in case can therefore coexist, and the first in map order wins: "DATA SOURCE" sorts before
// "Data Source".
QString TDataLink::Value(const QString &key) const {
  for (auto it = Properties.cbegin(); it != Properties.cend(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
  return {};
}

// Tells a property written with an empty value from a missing one, since Value() returns an empty
// string for both: after "Password=;" this is true.
bool TDataLink::Has(const QString &key) const {
  for (auto it = Properties.cbegin(); it != Properties.cend(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Walks the text once, with `i` at the start of the next pair. "Provider=PDV.SQLite;Data
// Source=pdv.db" sets Provider to "PDV.SQLite" and stores one property, "Data Source". Nothing is
// raised here: ReadFile checks that the result is usable.
TDataLink TDataLink::Parse(const QString &text) {
  TDataLink link;
  int i = 0;
  const int n = text.size();
  while (i < n) {
    while (i < n && (text[i].isSpace() || text[i] == ';')) ++i;
    if (i >= n) break;
    int eq = text.indexOf('=', i);
    // With no "=" left there is no further pair, so the pairs already read are kept and the rest
    // is dropped.
    if (eq < 0) break;
    QString key = text.mid(i, eq - i).trimmed();
    i = eq + 1;
    while (i < n && text[i] == ' ') ++i;
    QString value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      // Quoted value: the quote doubled stands for itself.
      QChar quote = text[i++];
      while (i < n) {
        if (text[i] == quote) {
          // Must be tested before the closing quote: "a""b" in double quotes yields a"b, and a
          // semicolon inside the quotes stays in the value.
          if (i + 1 < n && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < n && text[i] != ';') ++i;
    } else {
      int end = text.indexOf(';', i);
      if (end < 0) end = n;
      value = text.mid(i, end - i).trimmed();
      i = end;
    }
    if (key.compare("Provider", Qt::CaseInsensitive) == 0)
      link.Provider = value;
    else if (!key.isEmpty())
      link.Properties.insert(key, value);
  }
  return link;
}

TDataLink TDataLink::ReadFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EDatabaseError("Arquivo de conexão não encontrado: " + path.toStdString());
  QByteArray bytes = file.readAll();
  QString text;
  if (bytes.startsWith("\xFF\xFE")) {
    text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
  } else if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else {
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    // hasError() is meaningful only after the assignment above has run the decoder. A lone byte E9
    // is invalid UTF-8, so the whole file is read again as Latin-1, where it is "é".
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
  }
  // The connection string is the first line that is neither the header nor a comment.
  for (const QString &raw : text.split('\n')) {
    // Trimming also removes the "\r" that splitting at "\n" leaves behind.
    QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('[')) continue;
    TDataLink link = Parse(line);
    // A damaged file (junk, a line cut short) names no provider or no database: said as such, not as an
    // unknown provider with a blank name.
    if (link.Provider.isEmpty() || link.Value("Data Source").trimmed().isEmpty()) break;
    return link;
  }
  throw EDatabaseError("Não foi possível ler o arquivo de conexão \"" + path.toStdString() +
                       "\": ele deve ter uma linha como Provider=PDV.SQLite;Data Source=pdv.db (o banco deste caixa, "
                       "ou o caminho completo do pdv.db de outro caixa desta máquina) ou, com o SQL Server, "
                       "Provider=SQLOLEDB.1;Data Source=servidor.");
}

void TDataLink::WriteFile(const QString &path, const QString &connectionString) {
  QString text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + connectionString + "\r\n";
  QByteArray bytes("\xFF\xFE", 2);
  // Each UTF-16 unit goes out low byte first, matching the FF FE mark whatever the machine's byte
  // order: "ç" (U+00E7) becomes E7 00.
  for (QChar c : text) {
    char16_t u = c.unicode();
    bytes.append(static_cast<char>(u & 0xFF));
    bytes.append(static_cast<char>(u >> 8));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw EDatabaseError("Não foi possível gravar o arquivo de conexão: " + path.toStdString());
}
