/*
 * Reads, checks and writes the installation settings file, a text of name=value lines, and holds
 * the settings of the running program. carrega opens the file itself so that a failure becomes a
 * Portuguese reason, then hands the bytes to interpreta. interpreta parses them with valores and
 * checks each value. For a damaged file, danificado builds the message and the repair command.
 * grava writes the same names back, so a written file reads again through interpreta. current
 * holds the single process-wide Instalacao that instalacaoAtual reads and defineInstalacao
 * replaces.
 */
#include "shell/Instalacao.h"

#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char *DateFormat = "dd/MM/yyyy";

Instalacao &current()
{
    // This function-local static is made on first use. Until defineInstalacao runs, the company is
    // 40 blanks and the date limits are the defaults.
    static Instalacao i{QString(40, u' '),
                        {},
                        {},
                        Instalacao::dataMinimaPadrao(),
                        Instalacao::dataMaximaPadrao(),
                        {},
                        {}};
    return i;
}

// The values the file gives by name; nothing, and why, when a line is no
// "name=value".
std::optional<QHash<QString, QString>> valores(const QByteArray &bytes, QString *motivo)
{
    QHash<QString, QString> values;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    for (QString line : lines) {
        // The trailing \r is cut so that files with CRLF line ends read the same as LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only a # in the first column marks a comment; a # after spaces does not.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const int eq = line.indexOf(u'=');
        // eq is -1 when the line has no "=" and 0 when the name is empty ("=x"); either case fails
        // the whole file.
        if (eq <= 0) {
            *motivo = QStringLiteral("linha sem \"=\"");
            return std::nullopt;
        }
        // The name is trimmed but the value is kept as written, so interpreta decides what to
        // trim. A repeated name keeps its last value.
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return values;
}

// Damaged settings are made again by the installation with --substituir
// (without it, it leaves settings that are there as they are), given the
// data folder they name: the line that does it, as written.
QString danificado(const QString &arquivo, const QString &motivo, const QByteArray &bytes)
{
    const QString lead = QStringLiteral("O arquivo de configuração \"%1\" está danificado")
                             .arg(QFileInfo(arquivo).fileName());
    QString ignorado;
    // The reason valores gives is ignored here; only its pasta_dados value is used.
    const auto values = valores(bytes, &ignorado);
    const QString pasta =
        values ? values->value(QStringLiteral("pasta_dados")).trimmed() : QString();
    // A relative data folder gets a message asking for the full path instead of a command line.
    if (!pasta.isEmpty() && !pasta.startsWith(u'/'))
        return lead
               + QStringLiteral(": a pasta de dados dada nele, \"%1\", não é um caminho absoluto "
                                "(começando por /). Execute novamente a instalação com "
                                "--substituir, que refaz a configuração, dando em QV_PASTA_DADOS "
                                "a pasta de dados por inteiro, como diz o README.")
                     .arg(pasta);
    QString line =
        db::shellWord(QFileInfo(arquivo).absolutePath() + QStringLiteral("/quintavela-instalar"))
        + QStringLiteral(" --substituir");
    // When the file names a data folder, the command starts with it, quoted by db::shellWord:
    // QV_PASTA_DADOS=<folder> <program folder>/quintavela-instalar --substituir.
    if (!pasta.isEmpty())
        line.prepend(QStringLiteral("QV_PASTA_DADOS=%1 ").arg(db::shellWord(pasta)));
    return lead
           + QStringLiteral(" (%1). Execute novamente a instalação com --substituir, que refaz a "
                            "configuração (%2).")
                 .arg(motivo, line);
}
} // namespace

const Instalacao &instalacaoAtual()
{
    return current();
}

void defineInstalacao(const Instalacao &i)
{
    current() = i;
}

std::optional<Instalacao> Instalacao::carrega(const QString &arquivo, QString *erro)
{
    QFile f(arquivo);
    if (!f.exists()) {
        *erro = QStringLiteral("O arquivo de configuração \"%1\" não foi encontrado. "
                               "Execute a instalação (%2) antes de usar o sistema.")
                    .arg(QFileInfo(arquivo).fileName(),
                         db::shellWord(QFileInfo(arquivo).absolutePath()
                                       + QStringLiteral("/quintavela-instalar")));
        return std::nullopt;
    }
    // Opened here to learn the system's answer: the operator reads its cause
    // in words, never the system's own text.
    const QByteArray name = QFile::encodeName(arquivo);
    // O_CLOEXEC keeps the descriptor out of child programs. O_NOCTTY stops a terminal device from
    // becoming the controlling terminal.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is saved at once, before stat can overwrite it.
        const int e = errno;
        struct stat st;
        // Only a permission failure on a file that stat can still see gets the group advice; every
        // other cause is reported through db::systemCause.
        if ((e == EACCES || e == EPERM) && ::stat(name.constData(), &st) == 0) {
            // Which folder is the data folder is written inside: its group
            // is not known here.
            const db::ClosedWords w =
                db::closedWords(arquivo, {st.st_uid, st.st_gid, st.st_mode},
                                db::ClosedKind::Settings, {arquivo, st.st_gid, {}});
            *erro = QStringLiteral("O arquivo de configuração %1 não pode ser lido por esta conta: "
                                   "só o lê quem é do grupo %2. %3")
                        .arg(arquivo, w.group, w.advice);
        } else
            *erro = QStringLiteral("O arquivo de configuração %1 não pode ser lido: %2.")
                        .arg(arquivo, db::systemCause(e));
        return std::nullopt;
    }
    // With AutoCloseHandle the QFile closes fd when it is done. If the open fails, the QFile never
    // took the descriptor, so it is closed here.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *erro = QStringLiteral("O arquivo de configuração %1 não pode ser lido.").arg(arquivo);
        return std::nullopt;
    }
    // Files over 64 KiB are refused before reading. No bytes are passed on, so the message names
    // no data folder.
    if (f.size() > 64 * 1024) {
        *erro = danificado(arquivo, QStringLiteral("tamanho inválido"), {});
        return std::nullopt;
    }
    QString motivo;
    const QByteArray bytes = f.readAll();
    std::optional<Instalacao> i = interpreta(bytes, &motivo);
    if (!i)
        *erro = danificado(arquivo, motivo, bytes);
    return i;
}

std::optional<Instalacao> Instalacao::interpreta(const QByteArray &bytes, QString *motivo,
                                                 QStringList *chaves)
{
    const std::optional<QHash<QString, QString>> lidos = valores(bytes, motivo);
    if (!lidos)
        return std::nullopt;
    const QHash<QString, QString> &values = *lidos;
    if (chaves) {
        chaves->clear();
        for (auto v = values.cbegin(); v != values.cend(); ++v)
            if (!v.value().trimmed().isEmpty())
                *chaves << v.key();
    }

    Instalacao i;
    i.empresa = values.value(QStringLiteral("empresa"));
    i.adminLogin = values.value(QStringLiteral("admin_login")).trimmed();
    i.adminSenha = values.value(QStringLiteral("admin_senha")).trimmed();
    i.pastaImpressao = values.value(QStringLiteral("pasta_impressao")).trimmed();
    i.pastaDados = values.value(QStringLiteral("pasta_dados")).trimmed();
    // This is checked before the other values, so a relative folder is reported even when other
    // values are also damaged.
    if (!i.pastaDados.isEmpty() && !i.pastaDados.startsWith(u'/')) {
        *motivo = QStringLiteral("pasta de dados");
        return std::nullopt;
    }
    // The name is counted untrimmed, so leading spaces count toward the 40. "ACME" is stored as
    // "ACME" followed by 36 blanks.
    if (i.empresa.trimmed().isEmpty() || i.empresa.size() > 40) {
        *motivo = QStringLiteral("nome da administradora");
        return std::nullopt;
    }
    i.empresa = i.empresa.leftJustified(40, u' ');
    if (i.adminLogin.isEmpty()) {
        *motivo = QStringLiteral("login do administrador");
        return std::nullopt;
    }
    // Only an Argon2id hash string is accepted, never a password in clear.
    if (!i.adminSenha.startsWith(QLatin1String("$argon2id$"))) {
        *motivo = QStringLiteral("senha do administrador");
        return std::nullopt;
    }
    // A blank or missing date takes its default. A written date must match dd/MM/yyyy:
    // "31/12/2099" passes and "2099-12-31" fails.
    const auto date = [&](const char *key, QDate fallback, QDate *out) {
        const QString v = values.value(QString::fromLatin1(key)).trimmed();
        if (v.isEmpty()) {
            *out = fallback;
            return true;
        }
        *out = QDate::fromString(v, QString::fromLatin1(DateFormat));
        return out->isValid();
    };
    // Equal limits pass; the check fails only when the minimum falls after the maximum.
    if (!date("data_minima", dataMinimaPadrao(), &i.dataMinima)
        || !date("data_maxima", dataMaximaPadrao(), &i.dataMaxima) || i.dataMinima > i.dataMaxima) {
        *motivo = QStringLiteral("limites de datas");
        return std::nullopt;
    }
    const QString reabre = values.value(QStringLiteral("usuario_reabertura")).trimmed();
    if (!reabre.isEmpty()) {
        bool ok = false;
        // Without this line the default from the declaration stays. Values such as "abc" or "-1"
        // fail.
        i.usuarioReabertura = reabre.toInt(&ok);
        if (!ok || i.usuarioReabertura < 0) {
            *motivo = QStringLiteral("usuário da reabertura de recibos");
            return std::nullopt;
        }
    }
    return i;
}

bool Instalacao::grava(const QString &arquivo, QString *erro) const
{
    // Each value becomes one line, so a line break inside a value would split it and change how
    // the file reads back.
    for (const QString &v : {empresa, adminLogin, adminSenha, pastaImpressao, pastaDados}) {
        if (v.contains(u'\n') || v.contains(u'\r')) {
            *erro = QStringLiteral("Os valores da configuração não podem conter quebras de linha.");
            return false;
        }
    }
    QString text;
    text += QStringLiteral("# Configuração da instalação do Quintavela\n");
    // The company is padded and cut to exactly 40 characters, the length interpreta accepts.
    text += QStringLiteral("empresa=") + empresa.leftJustified(40, u' ').left(40) + u'\n';
    text += QStringLiteral("admin_login=") + adminLogin + u'\n';
    text += QStringLiteral("admin_senha=") + adminSenha + u'\n';
    text += QStringLiteral("data_minima=") + dataMinima.toString(QString::fromLatin1(DateFormat))
            + u'\n';
    text += QStringLiteral("data_maxima=") + dataMaxima.toString(QString::fromLatin1(DateFormat))
            + u'\n';
    text += QStringLiteral("pasta_impressao=") + pastaImpressao + u'\n';
    // pasta_dados is written only when set, so a file without a data folder names none.
    if (!pastaDados.isEmpty())
        text += QStringLiteral("pasta_dados=") + pastaDados + u'\n';
    text += QStringLiteral("usuario_reabertura=") + QString::number(usuarioReabertura) + u'\n';
    // Whole or not at all, readable by its owner and group only (it holds
    // the administrator's password hash).
    return db::writeWholeFile(arquivo, text.toUtf8(), erro, 0640);
}
