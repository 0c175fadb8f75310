#include "shell/PastaPrograma.h"

#include "platform/db/DatabaseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

QString conta(uid_t uid)
{
    if (const passwd *p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

QString nomeGrupo(gid_t gid)
{
    if (const group *g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

bool confiavel(uid_t uid, uid_t dono)
{
    return uid == 0 || uid == dono;
}

// The group's members other than the accounts trusted: those it lists and
// every account whose own group it is.
QStringList outrosMembros(gid_t gid, uid_t dono, uid_t donoDoItem)
{
    QStringList membros;
    const auto conta_ = [&](uid_t uid, const QString &nome) {
        if (!confiavel(uid, dono) && uid != donoDoItem && !membros.contains(nome))
            membros << nome;
    };
    if (const group *g = ::getgrgid(gid)) {
        std::vector<QByteArray> nomes;
        for (char **m = g->gr_mem; m && *m; ++m)
            nomes.emplace_back(*m);
        for (const QByteArray &n : nomes) {
            const passwd *p = ::getpwnam(n.constData());
            // A member the system cannot name to an account is taken as another one.
            conta_(p ? p->pw_uid : uid_t(-1), QString::fromLocal8Bit(n));
        }
    }
    ::setpwent();
    while (const passwd *p = ::getpwent())
        if (p->pw_gid == gid)
            conta_(p->pw_uid, QString::fromLocal8Bit(p->pw_name));
    ::endpwent();
    membros.sort();
    return membros;
}

// The access list of a file, as the system keeps it (none: empty).
struct Entrada
{
    std::uint16_t tipo;
    std::uint16_t permissao;
    std::uint32_t id;
};
enum : std::uint16_t {
    DonoObj = 0x01,
    Usuario = 0x02,
    GrupoObj = 0x04,
    Grupo = 0x08,
    Mascara = 0x10,
    Outros = 0x20,
};
constexpr std::uint16_t Escrita = 02;

// The access list of a file, as the system keeps it, read whole (none: empty).
// 0, or why it could not be read whole: a list is read at the size the system
// gives for it, and asked again if it grew meanwhile.
int listaDeAcesso(const QByteArray &caminho, std::vector<Entrada> *lista)
{
    const char *nome = "system.posix_acl_access";
    for (int vez = 0; vez < 8; ++vez) {
        const ssize_t tamanho = ::lgetxattr(caminho.constData(), nome, nullptr, 0);
        if (tamanho < 0)
            return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
        std::vector<unsigned char> dados(size_t(tamanho) + 1);
        const ssize_t n = ::lgetxattr(caminho.constData(), nome, dados.data(), dados.size());
        if (n < 0 && errno == ERANGE)
            continue;
        if (n < 0)
            return errno == ENODATA ? 0 : errno;
        for (ssize_t i = 4; i + 8 <= n; i += 8) {
            const unsigned char *b = dados.data() + i;
            lista->push_back({std::uint16_t(b[0] | b[1] << 8), std::uint16_t(b[2] | b[3] << 8),
                              std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8
                                  | std::uint32_t(b[6]) << 16 | std::uint32_t(b[7]) << 24});
        }
        return 0;
    }
    return ERANGE;
}

QString dona(uid_t uid)
{
    return QStringLiteral("pela conta %1, sua dona").arg(conta(uid));
}

QString podeSerAlterado(bool pasta, const QStringList &quem)
{
    if (quem.isEmpty())
        return {};
    return (pasta ? QStringLiteral("pode ser alterada ") : QStringLiteral("pode ser alterado "))
           + quem.join(QStringLiteral(" e "));
}

// Why the item (its content, or the entries of a folder) is not the trusted
// accounts' alone, in words: who else may change it, or that its access list
// cannot be read whole; empty when it is theirs alone.
QString motivo(const QByteArray &caminho, const struct stat &st, uid_t dono)
{
    const bool pasta = S_ISDIR(st.st_mode);
    QStringList quem;
    if (!confiavel(st.st_uid, dono))
        quem << dona(st.st_uid);
    if (st.st_mode & S_IWOTH)
        quem << QStringLiteral("por qualquer conta do computador");
    std::vector<Entrada> lista;
    if (const int erro = listaDeAcesso(caminho, &lista); erro != 0)
        return QStringLiteral("tem uma lista de acesso que não pôde ser lida por inteiro (%1): "
                              "não se sabe quem mais pode alterá-%2")
            .arg(erro == ERANGE ? QStringLiteral("ela mudou enquanto era lida")
                                : db::systemCause(erro),
                 pasta ? QStringLiteral("la") : QStringLiteral("lo"));
    bool mascara = true;
    bool grupoDono = (st.st_mode & S_IWGRP) != 0;
    for (const Entrada &e : lista)
        if (e.tipo == Mascara)
            mascara = (e.permissao & Escrita) != 0;
    for (const Entrada &e : lista)
        if (e.tipo == GrupoObj)
            grupoDono = (e.permissao & Escrita) && mascara;
    const auto grupo = [&](gid_t gid) {
        const QStringList membros = outrosMembros(gid, dono, st.st_uid);
        if (!membros.isEmpty())
            quem << QStringLiteral("pelo grupo %1 (membros: %2)")
                        .arg(nomeGrupo(gid), membros.join(QStringLiteral(", ")));
    };
    if (grupoDono)
        grupo(st.st_gid);
    for (const Entrada &e : lista) {
        if (!(e.permissao & Escrita) || !mascara)
            continue;
        if (e.tipo == Usuario && !confiavel(uid_t(e.id), dono) && uid_t(e.id) != st.st_uid)
            quem << QStringLiteral("pela conta %1").arg(conta(uid_t(e.id)));
        else if (e.tipo == Grupo)
            grupo(gid_t(e.id));
    }
    quem.removeDuplicates();
    return podeSerAlterado(pasta, quem);
}

QString recusa(const QString &caminho, bool pasta, const QString &motivo)
{
    return (pasta ? QStringLiteral("A pasta %1 %2.") : QStringLiteral("O arquivo %1 %2."))
               .arg(caminho, motivo)
           + QStringLiteral(" Outra conta poderia trocar o programa que esta estação executa: "
                            "quem o instala deve colocá-lo numa pasta que só a conta dona dela, "
                            "ou o administrador do computador, pode alterar (veja o README). O "
                            "programa não será iniciado.");
}

} // namespace

QString Executavel_Atual()
{
    char caminho[4096];
    const ssize_t n = ::readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(caminho, int(n)));
}

QStringList Arquivos_Programa(const QString &folder)
{
    static const QStringList nomes = {
        QStringLiteral("quintavela"),     QStringLiteral("quintavela-instalar"),
        QStringLiteral("Matrix.mdb"),     QStringLiteral("Razozoz.mdb"),
        QStringLiteral("Quintavela.cfg"), QStringLiteral("qt.conf"),
        QStringLiteral("qt6.conf"),
    };
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    QStringList arquivos;
    const QStringList entradas = QDir(folder).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &nome : entradas)
        if (nomes.contains(nome) || nome.endsWith(QLatin1String(".rpt"), Qt::CaseInsensitive))
            arquivos << base + nome;
    return arquivos;
}

bool Confere_Pasta_Programa(const QString &folder, QString *erro)
{
    QString pasta = QDir::cleanPath(QDir(folder).absolutePath());
    // The folder as the system reaches it: a link on the way is judged by
    // where it leads.
    if (char *real = ::realpath(QFile::encodeName(pasta).constData(), nullptr)) {
        pasta = QFile::decodeName(real);
        ::free(real);
    }
    struct stat st;
    const bool lida = ::lstat(QFile::encodeName(pasta).constData(), &st) == 0;
    if (!lida || !S_ISDIR(st.st_mode)) {
        *erro = QStringLiteral("A pasta do programa %1 não pode ser lida: %2. O programa não será "
                               "iniciado.")
                    .arg(pasta, db::systemCause(lida ? ENOTDIR : errno));
        return false;
    }
    const uid_t dono = st.st_uid;

    // The folder itself: whoever may write it may put anything in it.
    if (const QString m = motivo(QFile::encodeName(pasta), st, dono); !m.isEmpty()) {
        *erro = recusa(pasta, true, m);
        return false;
    }
    for (const QString &arquivo : Arquivos_Programa(pasta)) {
        const QByteArray nome = QFile::encodeName(arquivo);
        struct stat f;
        if (::lstat(nome.constData(), &f) != 0)
            continue; // gone meanwhile: nothing of it will be used
        if (S_ISLNK(f.st_mode)) {
            *erro = recusa(arquivo, false,
                           QStringLiteral("é um link para outro lugar, que outra conta pode "
                                          "alterar"));
            return false;
        }
        if (const QString m = motivo(nome, f, dono); !m.isEmpty()) {
            *erro = recusa(arquivo, S_ISDIR(f.st_mode), m);
            return false;
        }
    }
    // Each folder above: whoever may write it may put another folder in the
    // place of the one below, unless its sticky bit keeps that entry to its
    // owner, and the entry is a trusted account's.
    QString filho = pasta;
    uid_t donoDoFilho = dono;
    while (filho != QLatin1String("/")) {
        const int barra = int(filho.lastIndexOf(u'/'));
        const QString pai = barra <= 0 ? QStringLiteral("/") : filho.left(barra);
        struct stat p;
        const QByteArray nome = QFile::encodeName(pai);
        if (::lstat(nome.constData(), &p) != 0 || !S_ISDIR(p.st_mode)) {
            *erro = recusa(pai, true, QStringLiteral("não é uma pasta que se possa conferir"));
            return false;
        }
        QString m;
        if (!(p.st_mode & S_ISVTX) || !confiavel(donoDoFilho, dono))
            m = motivo(nome, p, dono);
        else if (!confiavel(p.st_uid, dono))
            m = podeSerAlterado(true, {dona(p.st_uid)});
        if (!m.isEmpty()) {
            *erro = recusa(pai, true, m);
            return false;
        }
        filho = pai;
        donoDoFilho = p.st_uid;
    }
    return true;
}

void Plugins_Do_Sistema()
{
    const QStringList sistema{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    if (QCoreApplication::instance()) {
        QCoreApplication::setLibraryPaths(sistema);
        return;
    }
    // Made later, the application object adds the executable's folder to the
    // paths and keeps, of what was set before, only what was taken away from
    // the paths the toolkit knew then. So the toolkit learns that folder now,
    // from its own variable, and the folder is taken away with the rest.
    const QString pasta = QFileInfo(Executavel_Atual()).absolutePath();
    const QByteArray antes = qgetenv("QT_PLUGIN_PATH");
    const bool havia = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH", QFile::encodeName(pasta));
    QCoreApplication::setLibraryPaths(sistema);
    if (havia)
        qputenv("QT_PLUGIN_PATH", antes);
    else
        qunsetenv("QT_PLUGIN_PATH");
}
