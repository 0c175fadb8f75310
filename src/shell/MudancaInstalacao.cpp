#include "shell/MudancaInstalacao.h"

#include "platform/db/DatabaseFile.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

GanchoMudanca gancho = nullptr;

int noPasso(PassoMudanca passo, int pasta, const QByteArray &nome)
{
    return gancho ? gancho(passo, pasta, nome.constData()) : 0;
}

constexpr qint64 TamanhoMaximoConfiguracao = 64 * 1024;

const QString mudou = QStringLiteral("mudou durante a cópia");
const QString jaExiste = QStringLiteral("já existe na pasta de dados, onde ficou como estava");

// The earlier program's own files at the top of its folder: the new ones
// come from the build.
bool doProgramaAnterior(const QByteArray &nome)
{
    for (const char *n : {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb",
                          Instalacao::NomeArquivo, "qt.conf", "qt6.conf"})
        if (nome == n)
            return true;
    return nome.endsWith(".rpt");
}

// The names in the folder open as `fd`, in order, listed through a
// descriptor of their own; nothing, with errno, when it cannot be listed.
std::optional<std::vector<QByteArray>> nomes(int fd)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR *d = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!d) {
        const int e = errno;
        if (own >= 0)
            ::close(own);
        errno = e;
        return std::nullopt;
    }
    // A copy of a descriptor shares its place in the listing.
    ::rewinddir(d);
    std::vector<QByteArray> lista;
    errno = 0;
    while (const dirent *e = ::readdir(d)) {
        const QByteArray nome(e->d_name);
        if (nome != "." && nome != "..")
            lista.push_back(nome);
        errno = 0;
    }
    const int e = errno;
    ::closedir(d);
    if (e) {
        errno = e;
        return std::nullopt;
    }
    std::sort(lista.begin(), lista.end());
    return lista;
}

bool mesmo(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool inalterado(const struct stat &antes, const struct stat &depois)
{
    return mesmo(antes, depois) && antes.st_size == depois.st_size
           && antes.st_mtim.tv_sec == depois.st_mtim.tv_sec
           && antes.st_mtim.tv_nsec == depois.st_mtim.tv_nsec;
}

// The copy of one earlier folder into the data folder.
class Copia
{
public:
    Copia(const db::FileAccess &acesso, const struct stat &dados) : m_acesso(acesso), m_dados(dados)
    {}

    // Copies what the folder open as `de` holds into the one open as
    // `para`; false once a failure stopped the copy.
    bool pasta(int de, int para, const QByteArray &prefixo, bool topo)
    {
        const auto lista = nomes(de);
        if (!lista) {
            deixa(prefixo.isEmpty() ? QByteArray(".") : prefixo.chopped(1),
                  QStringLiteral("a pasta não pôde ser lida: %1").arg(db::systemCause(errno)));
            return true;
        }
        for (const QByteArray &nome : *lista) {
            const QByteArray rel = prefixo + nome;
            if (topo && doProgramaAnterior(nome)) {
                deixa(rel, QStringLiteral("arquivo do programa anterior: a nova instalação o "
                                          "substitui"));
                continue;
            }
            // Looked at without following it: only a plain file or a folder
            // is ever opened.
            struct stat visto;
            if (::fstatat(de, nome.constData(), &visto, AT_SYMLINK_NOFOLLOW) != 0) {
                deixa(rel, mudou);
                continue;
            }
            if (!S_ISREG(visto.st_mode) && !S_ISDIR(visto.st_mode)) {
                deixa(rel, db::notPlainFile(visto.st_mode));
                continue;
            }
            noPasso(PassoMudanca::Listado, de, nome);
            const int fd = ::openat(de, nome.constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                        | (S_ISDIR(visto.st_mode) ? O_DIRECTORY : 0));
            if (fd < 0) {
                // What stands there now says why: a link put in its place,
                // another entry, or the system's refusal.
                const int e = errno;
                struct stat agora;
                const bool la = ::fstatat(de, nome.constData(), &agora, AT_SYMLINK_NOFOLLOW) == 0;
                deixa(rel, la && S_ISLNK(agora.st_mode)  ? db::notPlainFile(S_IFLNK)
                           : !la || !mesmo(agora, visto) ? mudou
                                                         : db::systemCause(e));
                continue;
            }
            struct stat aberto;
            if (::fstat(fd, &aberto) != 0 || !mesmo(visto, aberto)
                || (aberto.st_mode & S_IFMT) != (visto.st_mode & S_IFMT)) {
                ::close(fd);
                deixa(rel, mudou);
                continue;
            }
            // The data folder itself, given inside the earlier one, is never
            // copied into itself.
            if (mesmo(aberto, m_dados)) {
                ::close(fd);
                deixa(rel, QStringLiteral("é a própria pasta de dados"));
                continue;
            }
            const bool segue = S_ISDIR(aberto.st_mode) ? subpasta(fd, para, nome, rel)
                                                       : arquivo(fd, aberto, para, nome, rel);
            ::close(fd);
            if (!segue)
                return false;
        }
        return true;
    }

    CopiaAnterior r;

private:
    bool grupoJaLia(const struct stat &st) const
    {
        return (st.st_mode & S_IROTH) || (st.st_gid == m_dados.st_gid && (st.st_mode & S_IRGRP));
    }

    void deixa(const QByteArray &rel, const QString &motivo)
    {
        r.deixados << QStringLiteral("%1 (%2)").arg(QFile::decodeName(rel), motivo);
    }

    bool falha(const QByteArray &rel, int erro)
    {
        r.erro = QStringLiteral("Não foi possível copiar %1 para a pasta de dados: %2. A cópia "
                                "incompleta foi removida e a mudança parou; nada foi gravado na "
                                "configuração.")
                     .arg(QFile::decodeName(rel), db::systemCause(erro));
        return false;
    }

    // A folder made new in the data folder, private to root while it fills
    // (a member may plant names in the data folder, never in it), then the
    // group's as the data folder is.
    bool subpasta(int de, int para, const QByteArray &nome, const QByteArray &rel)
    {
        if (::mkdirat(para, nome.constData(), 0700) != 0) {
            if (errno == EEXIST) {
                deixa(rel, jaExiste);
                return true;
            }
            return falha(rel, errno);
        }
        // The name may lead elsewhere by now: only the empty folder of root's,
        // still private, made just now is filled.
        const int feita =
            ::openat(para, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        const auto vazia = [&] {
            const auto lista = nomes(feita);
            return lista && lista->empty();
        };
        if (feita < 0 || ::fstat(feita, &st) != 0 || st.st_uid != ::geteuid()
            || (st.st_mode & 0777) != 0700 || !vazia()) {
            if (feita >= 0)
                ::close(feita);
            deixa(rel, QStringLiteral("a pasta feita para ela na pasta de dados foi trocada por "
                                      "outra"));
            return true;
        }
        bool segue = pasta(de, feita, rel + '/', false);
        if (::fchown(feita, uid_t(-1), m_dados.st_gid) != 0
            || ::fchmod(feita, m_dados.st_mode & 07777) != 0 || ::fsync(feita) != 0)
            segue = segue && falha(rel, errno);
        ::close(feita);
        return segue;
    }

    // A plain file's copy, made new under its name in the data folder and
    // given the group's access before its first byte.
    bool arquivo(int in, const struct stat &antes, int para, const QByteArray &nome,
                 const QByteArray &rel)
    {
        // A file with another name may be one from anywhere on the disk that
        // a member linked here: it is copied, for the group to read, only
        // when the group could read it already.
        if (antes.st_nlink > 1 && !grupoJaLia(antes)) {
            deixa(rel, QStringLiteral("tem outro nome fora desta pasta, e o grupo da pasta de "
                                      "dados não podia lê-lo"));
            return true;
        }
        const int out = ::openat(para, nome.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            if (errno == EEXIST) {
                deixa(rel, jaExiste);
                return true;
            }
            return falha(rel, errno);
        }
        struct stat feito;
        int falhou = ::fstat(out, &feito) != 0 ? errno : db::giveAccess(out, m_acesso);
        QString naoLido;
        if (!falhou)
            falhou = bytes(in, antes, out, para, nome, &naoLido);
        if (!falhou && naoLido.isEmpty()) {
            noPasso(PassoMudanca::Lido, para, nome);
            struct stat depois;
            if (::fstat(in, &depois) != 0 || !inalterado(antes, depois))
                naoLido = mudou;
        }
        if (!falhou && naoLido.isEmpty() && ::fsync(out) != 0)
            falhou = errno;
        // Only the copy made here goes, while the name still leads to it.
        struct stat agora;
        if ((falhou || !naoLido.isEmpty())
            && ::fstatat(para, nome.constData(), &agora, AT_SYMLINK_NOFOLLOW) == 0
            && mesmo(agora, feito))
            ::unlinkat(para, nome.constData(), 0);
        ::close(out);
        if (falhou)
            return falha(rel, falhou);
        if (!naoLido.isEmpty())
            deixa(rel, naoLido);
        else
            r.copiados << QFile::decodeName(rel);
        return true;
    }

    // The bytes of `in` written whole to `out`: 0, or the errno of the write
    // refused; a read that fails or ends elsewhere than the size seen is told
    // in *naoLido.
    int bytes(int in, const struct stat &antes, int out, int para, const QByteArray &nome,
              QString *naoLido)
    {
        std::vector<char> buffer(size_t(64 * 1024));
        off_t lidos = 0;
        for (;;) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *naoLido = QStringLiteral("não pôde ser lido: %1").arg(db::systemCause(errno));
                return 0;
            }
            if (n == 0)
                break;
            lidos += n;
            for (ssize_t feitos = 0; feitos < n;) {
                errno = noPasso(PassoMudanca::Escrita, para, nome);
                const ssize_t w =
                    errno ? -1 : ::write(out, buffer.data() + feitos, size_t(n - feitos));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return errno;
                if (w == 0)
                    return ENOSPC;
                feitos += w;
            }
        }
        if (lidos != antes.st_size)
            *naoLido = mudou;
        return 0;
    }

    db::FileAccess m_acesso;
    struct stat m_dados;
};

} // namespace

void defineGanchoMudanca(GanchoMudanca g)
{
    gancho = g;
}

std::unique_ptr<MudancaInstalacao> MudancaInstalacao::pedida(const QStringList &argumentos,
                                                             const QString &pastaDados)
{
    const qsizetype at = argumentos.indexOf(QString::fromLatin1(Opcao));
    if (at < 0)
        return nullptr;
    QString anterior = argumentos.value(at + 1);
    if (anterior.startsWith(QLatin1String("--")))
        anterior.clear();
    return std::make_unique<MudancaInstalacao>(anterior, pastaDados);
}

MudancaInstalacao::MudancaInstalacao(const QString &anterior, const QString &dados)
    : m_pastaAnterior(anterior), m_pastaDados(dados)
{
    if (anterior.isEmpty()) {
        m_recusa = QStringLiteral("Indique a pasta da instalação anterior depois de %1.")
                       .arg(QString::fromLatin1(Opcao));
        return;
    }
    if (!dados.startsWith(u'/')) {
        m_recusa = QStringLiteral("Para mudar uma instalação anterior, indique em QV_PASTA_DADOS "
                                  "a pasta de dados (um caminho absoluto).");
        return;
    }
    const auto abre = [](const QString &pasta, const QString &qual, int *fd, struct stat *st) {
        *fd = ::open(QFile::encodeName(pasta).constData(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (*fd < 0)
            return errno == ENOTDIR || errno == ELOOP
                       ? QStringLiteral("%1 %2 não é uma pasta.").arg(qual, pasta)
                       : QStringLiteral("%1 %2 não pôde ser aberta: %3.")
                             .arg(qual, pasta, db::systemCause(errno));
        return ::fstat(*fd, st) == 0 ? QString()
                                     : QStringLiteral("%1 %2 não pôde ser aberta: %3.")
                                           .arg(qual, pasta, db::systemCause(errno));
    };
    struct stat st;
    m_recusa = abre(anterior, QStringLiteral("A pasta da instalação anterior"), &m_fdAnterior, &st);
    if (!m_recusa.isEmpty())
        return;
    // A folder another account may still enter or change is no place to
    // read from: a name in it may lead anywhere by the time it is opened.
    if (st.st_uid != 0 || (st.st_mode & 077) != 0) {
        m_recusa = QStringLiteral("A pasta da instalação anterior %1 não é só do administrador do "
                                  "sistema (dono: %2, modo %3): outra conta ainda pode entrar "
                                  "nela ou mudar o que ela contém. Antes, como root: chown "
                                  "root:root %1 e chmod 0700 %1.")
                       .arg(anterior, db::accountName(st.st_uid),
                            QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
        return;
    }
    m_recusa = abre(dados, QStringLiteral("A pasta de dados"), &m_fdDados, &m_dadosStat);
    if (!m_recusa.isEmpty())
        return;
    if (mesmo(st, m_dadosStat)) {
        m_recusa = QStringLiteral("A pasta de dados %1 é a própria pasta da instalação anterior: "
                                  "indique outra em QV_PASTA_DADOS.")
                       .arg(dados);
        return;
    }
    m_acesso = db::databaseAccess(dados);

    // The earlier settings, read through the folder's descriptor from a
    // plain file only.
    const QByteArray nome(Instalacao::NomeArquivo);
    const QString arquivo = anterior + u'/' + QString::fromLatin1(nome);
    const auto danificada = [&](const QString &motivo) {
        m_recusa = QStringLiteral("A configuração da instalação anterior (%1) está danificada "
                                  "(%2): nada foi copiado nem gravado. Corrija-a, ou retire-a da "
                                  "pasta para começar com os valores padrão, e execute novamente.")
                       .arg(arquivo, motivo);
    };
    struct stat visto;
    if (::fstatat(m_fdAnterior, nome.constData(), &visto, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            m_semConfiguracao = QStringLiteral("A instalação anterior não tem configuração (%1): "
                                               "valem os valores padrão.")
                                    .arg(arquivo);
        else
            danificada(db::systemCause(errno));
        return;
    }
    if (!S_ISREG(visto.st_mode)) {
        danificada(db::notPlainFile(visto.st_mode));
        return;
    }
    const int fd = ::openat(m_fdAnterior, nome.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat aberto;
    if (fd < 0 || ::fstat(fd, &aberto) != 0 || !mesmo(visto, aberto)) {
        danificada(fd < 0 ? db::systemCause(errno) : mudou);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    QByteArray conteudo(TamanhoMaximoConfiguracao + 1, Qt::Uninitialized);
    qsizetype lidos = 0;
    while (lidos < conteudo.size()) {
        const ssize_t n = ::read(fd, conteudo.data() + lidos, size_t(conteudo.size() - lidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            lidos = -1;
            break;
        }
        if (n == 0)
            break;
        lidos += n;
    }
    const int e = errno;
    ::close(fd);
    if (lidos < 0) {
        danificada(db::systemCause(e));
        return;
    }
    if (lidos > TamanhoMaximoConfiguracao) {
        danificada(QStringLiteral("tamanho inválido"));
        return;
    }
    conteudo.truncate(lidos);
    QString motivo;
    m_anterior = Instalacao::interpreta(conteudo, &motivo);
    if (!m_anterior)
        danificada(motivo);
}

MudancaInstalacao::~MudancaInstalacao()
{
    for (const int fd : {m_fdAnterior, m_fdDados})
        if (fd >= 0)
            ::close(fd);
}

QStringList MudancaInstalacao::mantem(Instalacao &i) const
{
    QStringList linhas;
    if (!m_anterior)
        return linhas;
    const auto mantido = [&](const char *chave, const QString &valor) {
        linhas << QStringLiteral("Mantido da instalação anterior: %1=%2")
                      .arg(QString::fromLatin1(chave), valor);
    };
    const auto doAmbiente = [&](const char *variavel, const char *chave, const QString &valor,
                                const QString &anterior) {
        linhas << QStringLiteral("Dado em %1: %2=%3 (a instalação anterior tinha %4)")
                      .arg(QString::fromLatin1(variavel), QString::fromLatin1(chave), valor,
                           anterior);
    };
    const QString reabertura = QString::number(m_anterior->usuarioReabertura);
    if (qgetenv("QV_USUARIO_REABERTURA").trimmed().isEmpty()) {
        i.usuarioReabertura = m_anterior->usuarioReabertura;
        mantido("usuario_reabertura", reabertura);
    } else {
        doAmbiente("QV_USUARIO_REABERTURA", "usuario_reabertura",
                   QString::number(i.usuarioReabertura), reabertura);
    }
    if (qgetenv("QV_PASTA_IMPRESSAO").trimmed().isEmpty()) {
        i.pastaImpressao = m_anterior->pastaImpressao;
        mantido("pasta_impressao", i.pastaImpressao);
    } else {
        doAmbiente("QV_PASTA_IMPRESSAO", "pasta_impressao", i.pastaImpressao,
                   m_anterior->pastaImpressao);
    }
    i.dataMinima = m_anterior->dataMinima;
    i.dataMaxima = m_anterior->dataMaxima;
    mantido("data_minima", i.dataMinima.toString(QStringLiteral("dd/MM/yyyy")));
    mantido("data_maxima", i.dataMaxima.toString(QStringLiteral("dd/MM/yyyy")));
    return linhas;
}

CopiaAnterior MudancaInstalacao::copia() const
{
    Copia c(m_acesso, m_dadosStat);
    c.pasta(m_fdAnterior, m_fdDados, {}, true);
    ::fsync(m_fdDados);
    return c.r;
}

bool MudancaInstalacao::executa(Instalacao &i, QTextStream &out, QTextStream &err) const
{
    if (!m_semConfiguracao.isEmpty())
        out << m_semConfiguracao << "\n";
    for (const QString &linha : mantem(i))
        out << linha << "\n";
    const CopiaAnterior c = copia();
    for (const QString &nome : c.copiados)
        out << "Copiado: " << nome << "\n";
    for (const QString &nome : c.deixados)
        out << "Deixado de fora: " << nome << "\n";
    out << Qt::flush;
    if (!c.erro.isEmpty()) {
        err << c.erro << "\n";
        return false;
    }
    out << QStringLiteral("%1 arquivo(s) copiado(s) para %2, %3 deixado(s) de fora. A pasta %4 "
                          "ficou como estava: remova-a quando estiver satisfeito com a mudança.\n")
               .arg(c.copiados.size())
               .arg(m_pastaDados)
               .arg(c.deixados.size())
               .arg(m_pastaAnterior);
    return true;
}
