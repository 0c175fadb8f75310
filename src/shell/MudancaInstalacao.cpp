#include "shell/MudancaInstalacao.h"

#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"
#include "shell/DataFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUtf8StringView>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

GanchoMudanca gancho = nullptr;

int noPasso(PassoMudanca passo, int pasta, const QByteArray &nome)
{
    return gancho ? gancho(passo, pasta, nome.constData()) : 0;
}

constexpr qint64 TamanhoMaximoConfiguracao = 64 * 1024;

// The work folder of a run, at the top of the data folder: root's alone, so
// no other account may put anything in it or open a copy before it is whole.
// Its name's shape and the mark inside tell a folder a run made from any
// other; the copies in it are numbered.
constexpr char PrefixoTrabalho[] = ".quintavela-mudanca-";
constexpr qsizetype SufixoTrabalho = 6;
constexpr char MarcaTrabalho[] = "MUDANCA";
constexpr qsizetype DigitosCopia = 10;

// Whole copies wait for their names in batches: one sync of the disk puts a
// batch's bytes there before any of them takes its name.
constexpr int MaxPendentes = 2048;
constexpr qint64 MaxBytesPendentes = qint64(256) * 1024 * 1024;
constexpr int MaxPastasPendentes = 256;
constexpr size_t Pedaco = size_t(1) << 20;
// Folders deeper than this in the earlier folder are named and left: no
// installation of the program makes one, and each level holds descriptors.
constexpr int MaxProfundidade = 256;

const QString mudou = QStringLiteral("mudou durante a cópia");

QString ocupado(const QString &como)
{
    return QStringLiteral("o nome já está ocupado na pasta de dados %1, que ficou como estava")
        .arg(como);
}

// A name taken by what is not a plain file, described once.
QString ocupadoPor(mode_t modo)
{
    return QStringLiteral("o nome já está ocupado na pasta de dados, e ficou como estava: %1")
        .arg(db::notPlainFile(modo));
}

QString modoTexto(mode_t modo)
{
    return QString::number(modo & 07777, 8).rightJustified(4, u'0');
}

// A folder or file by its device and inode: what it is, whatever its name.
using Identidade = std::pair<dev_t, ino_t>;
Identidade identidade(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

// The earlier program's own files at the top of its folder: the new ones
// come from the build.
bool doProgramaAnterior(const QByteArray &nome)
{
    for (const char *n :
         {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb", Instalacao::NomeArquivo,
          "qt.conf", "qt6.conf", TravaInstalacao::NomeTrava, TravaInstalacao::NomeRegistro})
        if (nome == n)
            return true;
    return nome.endsWith(".rpt");
}

bool alfanumerico(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool nomeDeTrabalho(const QByteArray &nome)
{
    const QByteArray prefixo(PrefixoTrabalho);
    return nome.size() == prefixo.size() + SufixoTrabalho && nome.startsWith(prefixo)
           && std::all_of(nome.cbegin() + prefixo.size(), nome.cend(), alfanumerico);
}

bool nomeDeCopia(const QByteArray &nome)
{
    return nome.size() == DigitosCopia
           && std::all_of(nome.cbegin(), nome.cend(), [](char c) { return c >= '0' && c <= '9'; });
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

bool igual(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Nothing was written to the file (or changed of it) in between: a rewrite
// at the same length moves its modification and change times.
bool inalterado(const struct stat &antes, const struct stat &depois)
{
    return mesmo(antes, depois) && antes.st_size == depois.st_size
           && igual(antes.st_mtim, depois.st_mtim) && igual(antes.st_ctim, depois.st_ctim);
}

// Everything written to the disk of the folder open as `fd` put on it: 0,
// or the errno of the refusal.
int sincroniza(int fd)
{
    if (const int e = noPasso(PassoMudanca::Sincronizando, fd, {}))
        return errno = e;
    return ::syncfs(fd) == 0 ? 0 : errno;
}

// Whether the folder open as `fd` lies inside the one seen as `st`: its
// folders above, walked up through "..", up to the root.
bool dentroDe(int fd, const struct stat &st)
{
    int atual = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat visto;
    if (atual < 0 || ::fstat(atual, &visto) != 0) {
        if (atual >= 0)
            ::close(atual);
        return false;
    }
    for (int nivel = 0; nivel < 4096; ++nivel) {
        const int acima = ::openat(atual, "..", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        ::close(atual);
        struct stat la;
        if (acima < 0)
            return false;
        if (::fstat(acima, &la) != 0 || mesmo(la, visto)) {
            ::close(acima);
            return false;
        }
        if (mesmo(la, st)) {
            ::close(acima);
            return true;
        }
        visto = la;
        atual = acima;
    }
    ::close(atual);
    return false;
}

// A small plain file named `nome` in the folder open as `pasta`, read whole
// through a descriptor of its own, never through a link nor from anything
// but a plain file (*visto: what stood under the name). Nothing where it
// cannot be read, with why in *motivo (`mudouAgora` where another took its
// place meanwhile), or with *motivo empty where no such name is there.
std::optional<QByteArray> lePequeno(int pasta, const char *nome, qint64 maximo,
                                    const QString &mudouAgora, struct stat *visto, QString *motivo)
{
    motivo->clear();
    if (::fstatat(pasta, nome, visto, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            *motivo = db::systemCause(errno);
        return std::nullopt;
    }
    if (!S_ISREG(visto->st_mode)) {
        *motivo = db::notPlainFile(visto->st_mode);
        return std::nullopt;
    }
    const int fd = ::openat(pasta, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat aberto;
    if (fd < 0 || ::fstat(fd, &aberto) != 0 || !mesmo(*visto, aberto)) {
        *motivo = fd < 0 ? db::systemCause(errno) : mudouAgora;
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    QByteArray conteudo(maximo + 1, Qt::Uninitialized);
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
        *motivo = db::systemCause(e);
        return std::nullopt;
    }
    if (lidos > maximo) {
        *motivo = QStringLiteral("tamanho inválido");
        return std::nullopt;
    }
    conteudo.truncate(lidos);
    return conteudo;
}

// The installer's record beside the program: a data folder a move closed
// to the group (to be given back its mode, should the run stop), or a move
// completed. Written whole; read only from a plain file of root's alone.
struct PastaRegistrada
{
    dev_t dev = 0;
    ino_t ino = 0;
    QByteArray caminho;
};

struct Registro
{
    std::optional<PastaRegistrada> fechada;
    mode_t modo = 0;                                // the closed folder's mode before
    std::optional<PastaRegistrada> anterior, dados; // a move completed
};

constexpr char CabecalhoRegistro[] = "# Registro do instalador do Quintavela: não o altere\n";

QByteArray linha(const PastaRegistrada &p)
{
    return QByteArray::number(qulonglong(p.dev)) + ' ' + QByteArray::number(qulonglong(p.ino)) + ' '
           + (p.caminho.isEmpty() ? QByteArray("-") : p.caminho.toHex());
}

std::optional<PastaRegistrada> pastaLida(const QList<QByteArray> &campos, qsizetype de)
{
    if (campos.size() < de + 3)
        return std::nullopt;
    bool dev = false, ino = false;
    PastaRegistrada p;
    p.dev = dev_t(campos[de].toULongLong(&dev));
    p.ino = ino_t(campos[de + 1].toULongLong(&ino));
    const QByteArray hex = campos[de + 2];
    p.caminho = QByteArray::fromHex(hex);
    if (!dev || !ino || hex.isEmpty() || p.caminho.toHex() != hex)
        return std::nullopt;
    return p;
}

PastaRegistrada registrada(const struct stat &st, const QString &caminho)
{
    return {st.st_dev, st.st_ino, QFile::encodeName(caminho)};
}

bool ehRegistrada(const std::optional<PastaRegistrada> &p, const struct stat &st)
{
    return p && p->dev == st.st_dev && p->ino == st.st_ino;
}

// The record in the program folder open as `programa`: empty when there is
// none; nothing, with why in *motivo, when what is there cannot be trusted
// or read.
std::optional<Registro> leRegistro(int programa, QString *motivo)
{
    Registro r;
    struct stat visto;
    const std::optional<QByteArray> lido =
        lePequeno(programa, TravaInstalacao::NomeRegistro, TamanhoMaximoConfiguracao,
                  QStringLiteral("mudou enquanto era lido"), &visto, motivo);
    if (!lido && motivo->isEmpty())
        return r;
    if (!lido)
        return std::nullopt;
    if (visto.st_uid != ::geteuid() || (visto.st_mode & 077) != 0) {
        *motivo = QStringLiteral("não é um arquivo só do administrador do sistema (dono: %1, modo "
                                 "%2)")
                      .arg(db::accountName(visto.st_uid), modoTexto(visto.st_mode));
        return std::nullopt;
    }
    const QByteArray &conteudo = *lido;
    if (!conteudo.startsWith(CabecalhoRegistro) || !conteudo.endsWith('\n')) {
        *motivo = QStringLiteral("o conteúdo não é o que o instalador grava");
        return std::nullopt;
    }
    const QList<QByteArray> linhas =
        conteudo.mid(qsizetype(sizeof CabecalhoRegistro) - 1).chopped(1).split('\n');
    for (const QByteArray &l : linhas) {
        if (l.isEmpty())
            continue;
        const QList<QByteArray> campos = l.split(' ');
        bool ok = false;
        if (campos.value(0) == "fechada" && campos.size() == 5 && !r.fechada) {
            r.fechada = pastaLida(campos, 1);
            r.modo = mode_t(campos[4].toUInt(&ok, 8));
            ok = ok && r.fechada && r.modo <= 07777;
        } else if (campos.value(0) == "concluida" && campos.size() == 7 && !r.anterior) {
            r.anterior = pastaLida(campos, 1);
            r.dados = pastaLida(campos, 4);
            ok = r.anterior && r.dados;
        }
        if (!ok) {
            *motivo = QStringLiteral("o conteúdo não é o que o instalador grava");
            return std::nullopt;
        }
    }
    return r;
}

// The record written whole in place of the one there (none when `r` holds
// nothing), on the disk when it returns: empty, or why not.
QString gravaRegistro(const TravaInstalacao &trava, const Registro &r)
{
    const QString arquivo =
        trava.programa() + u'/' + QString::fromLatin1(TravaInstalacao::NomeRegistro);
    if (!r.fechada && !r.anterior) {
        if (::unlinkat(trava.pasta(), TravaInstalacao::NomeRegistro, 0) != 0 && errno != ENOENT)
            return db::cannotWrite(arquivo, errno);
        if (::fsync(trava.pasta()) != 0 && errno != EINVAL)
            return db::cannotWrite(arquivo, errno);
        return {};
    }
    QByteArray conteudo(CabecalhoRegistro);
    if (r.fechada)
        conteudo +=
            "fechada " + linha(*r.fechada) + ' ' + QByteArray::number(r.modo & 07777, 8) + '\n';
    if (r.anterior && r.dados)
        conteudo += "concluida " + linha(*r.anterior) + ' ' + linha(*r.dados) + '\n';
    QString erro;
    return db::writeWholeFile(arquivo, conteudo, &erro, 0600) ? QString() : erro;
}

// A data folder another run left closed given back its mode: only the very
// folder it closed (its device and inode), still root's and closed.
QString devolveOutra(const PastaRegistrada &p, mode_t modo)
{
    const QString caminho = QFile::decodeName(p.caminho);
    const int fd = ::open(p.caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    const bool achada = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == p.dev && st.st_ino == p.ino
                        && st.st_uid == ::geteuid();
    const bool devolvida = achada && ((st.st_mode & 077) != 0 || ::fchmod(fd, modo) == 0);
    if (fd >= 0)
        ::close(fd);
    if (devolvida)
        return QStringLiteral("A pasta de dados %1, que uma execução interrompida deixou fechada "
                              "ao grupo, voltou ao modo %2.")
            .arg(caminho, modoTexto(modo));
    return QStringLiteral("Uma execução interrompida deixou a pasta de dados %1 fechada ao grupo "
                          "(modo %2 antes), e ela não foi encontrada como estava: confira-a e, "
                          "se ainda for preciso, como root: chmod %2 %3.")
        .arg(caminho, modoTexto(modo), db::shellWord(caminho));
}

// A folder's descriptor, shared by the copies that wait to take a name in it.
struct Pasta
{
    explicit Pasta(int d) : fd(d) {}
    ~Pasta()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Pasta(const Pasta &) = delete;
    Pasta &operator=(const Pasta &) = delete;
    int fd;
};
using PastaPtr = std::shared_ptr<Pasta>;

// A whole copy waiting for its name, or a folder filled, waiting to become
// the group's with the earlier folder's dates.
struct Pendente
{
    PastaPtr pasta;
    QByteArray nome;
    QString rel;
    QByteArray trabalho; // empty: the folder itself
    bool substitui = false;
    timespec tempos[2] = {};
};

// The copy of one earlier folder into the data folder.
class Copia
{
public:
    Copia(const db::FileAccess &acesso, const QByteArray &listaPadrao, const struct stat &dados,
          const QString &pastaDados)
        : m_acesso(acesso), m_listaPadrao(listaPadrao), m_dados(dados), m_pastaDados(pastaDados)
    {}
    ~Copia()
    {
        if (m_trabalho >= 0)
            ::close(m_trabalho);
    }
    Copia(const Copia &) = delete;
    Copia &operator=(const Copia &) = delete;

    // What an interrupted run left in the data folder (open as `dados`, and
    // closed to the group) cleared, and this run's work folder made; false
    // once a failure stopped the copy.
    bool comeca(int dados, const struct stat &anterior)
    {
        m_fdDados = dados;
        m_feitas.insert(identidade(m_dados));
        m_origens.insert(identidade(anterior));
        limpaRestos();
        for (int tentativa = 0; tentativa < 100; ++tentativa) {
            QByteArray nome(PrefixoTrabalho);
            static constexpr char letras[] =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            for (qsizetype i = 0; i < SufixoTrabalho; ++i)
                nome += letras[QRandomGenerator::system()->bounded(int(sizeof letras - 1))];
            if (::mkdirat(dados, nome.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return falhaTrabalho(errno);
            }
            // Only the empty folder of root's, private, made just now is used.
            const int fd =
                ::openat(dados, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            const auto vazia = [&] {
                const auto lista = nomes(fd);
                return lista && lista->empty();
            };
            if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()
                || (st.st_mode & 0777) != 0700 || !vazia()) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            const int marca = ::openat(fd, MarcaTrabalho,
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (marca < 0) {
                const int e = errno;
                ::close(fd);
                ::unlinkat(dados, nome.constData(), AT_REMOVEDIR);
                return falhaTrabalho(e);
            }
            ::close(marca);
            m_trabalho = fd;
            m_nomeTrabalho = nome;
            m_feitas.insert(identidade(st));
            return true;
        }
        return falhaTrabalho(EEXIST);
    }

    // Copies what the folder open as `de` holds into `para`; false once a
    // failure stopped the copy. `privada`: `para` is a folder of root's no
    // other account has ever entered, where nothing but a run of this move
    // put a name. `nivel`: how deep `de` lies in the earlier folder.
    bool pasta(int de, const PastaPtr &para, const QByteArray &prefixo, bool privada, int nivel)
    {
        const QByteArray essa = prefixo.isEmpty() ? QByteArray(".") : prefixo.chopped(1);
        errno = noPasso(PassoMudanca::Listando, de, essa);
        const auto lista = errno ? std::nullopt : nomes(de);
        if (!lista) {
            falta(essa,
                  QStringLiteral("a pasta não pôde ser lida: %1").arg(db::systemCause(errno)));
            return true;
        }
        for (const QByteArray &nome : *lista) {
            const QByteArray rel = prefixo + nome;
            if (nivel == 0 && doProgramaAnterior(nome)) {
                r.programa << nomeLegivel(rel);
                continue;
            }
            // Looked at without following it: only a plain file or a folder
            // is ever opened.
            struct stat visto;
            if (::fstatat(de, nome.constData(), &visto, AT_SYMLINK_NOFOLLOW) != 0) {
                falta(rel, mudou);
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
                falta(rel, la && S_ISLNK(agora.st_mode)
                               ? QStringLiteral("%1: %2").arg(mudou, db::notPlainFile(S_IFLNK))
                           : !la || !mesmo(agora, visto) ? mudou
                                                         : db::systemCause(e));
                continue;
            }
            // The entry opened is the one looked at: another put in its
            // place in between is never copied for it.
            struct stat aberto;
            if (::fstat(fd, &aberto) != 0 || !mesmo(visto, aberto)
                || (aberto.st_mode & S_IFMT) != (visto.st_mode & S_IFMT)) {
                ::close(fd);
                falta(rel, mudou);
                continue;
            }
            bool segue = true;
            if (!S_ISDIR(aberto.st_mode)) {
                segue = arquivo(fd, aberto, para, privada, nome, rel);
            } else if (const QString porque = naoEntra(aberto, nivel + 1); !porque.isEmpty()) {
                falta(rel, porque);
            } else {
                m_origens.insert(identidade(aberto));
                segue = subpasta(fd, aberto, para, nome, rel, nivel + 1);
            }
            ::close(fd);
            if (!segue)
                return false;
        }
        return true;
    }

    // The copies waiting given their names and the work folder removed;
    // false when that failed (the copy's failure, if it stopped, stays the
    // one told).
    bool termina()
    {
        bool ok = r.erro.isEmpty();
        if (!descarrega())
            ok = false;
        // Whatever did not take its name (a failure) goes with the work folder.
        if (m_trabalho >= 0 && !limpaTrabalho(m_trabalho)) {
            r.restos << QStringLiteral("A pasta de trabalho %1 não pôde ser esvaziada e ficou na "
                                       "pasta de dados %2; a próxima execução a remove.")
                            .arg(nomeLegivel(m_nomeTrabalho), m_pastaDados);
        } else if (m_trabalho >= 0 && !removePasta(m_fdDados, m_nomeTrabalho, m_trabalho)) {
            r.restos << QStringLiteral("A pasta de trabalho %1, vazia, ficou na pasta de dados "
                                       "%2; a próxima execução a remove.")
                            .arg(nomeLegivel(m_nomeTrabalho), m_pastaDados);
        }
        if (m_trabalho >= 0) {
            ::close(m_trabalho);
            m_trabalho = -1;
        }
        return ok;
    }

    // Everything written to the data folder's disk put on it; false when
    // the disk refused.
    bool sincronizaTudo()
    {
        if (sincroniza(m_fdDados) == 0)
            return true;
        return falhaSincronia(errno);
    }

    bool para(const QString &frase)
    {
        if (r.erro.isEmpty())
            r.erro = frase;
        return false;
    }

    CopiaAnterior r;

private:
    bool grupoJaLia(const struct stat &st) const
    {
        return (st.st_mode & S_IROTH) || (st.st_gid == m_dados.st_gid && (st.st_mode & S_IRGRP));
    }

    void deixa(const QByteArray &rel, const QString &motivo)
    {
        r.deixados << QStringLiteral("%1 (%2)").arg(nomeLegivel(rel), motivo);
    }

    void falta(const QByteArray &rel, const QString &motivo)
    {
        r.faltam << QStringLiteral("%1 (%2)").arg(nomeLegivel(rel), motivo);
    }

    bool falha(const QString &oQue, int erro)
    {
        return para(QStringLiteral("Não foi possível copiar %1 para a pasta de dados %2: %3. A "
                                   "mudança parou.")
                        .arg(oQue, m_pastaDados, db::systemCause(erro)));
    }

    bool falha(const QByteArray &rel, int erro) { return falha(nomeLegivel(rel), erro); }

    bool falhaTrabalho(int erro)
    {
        return para(QStringLiteral("Não foi possível fazer a pasta de trabalho da mudança na pasta "
                                   "de dados %1: %2. A mudança parou.")
                        .arg(m_pastaDados, db::systemCause(erro)));
    }

    bool falhaSincronia(int erro)
    {
        return para(QStringLiteral("Não foi possível pôr no disco da pasta de dados %1 o que foi "
                                   "copiado: %2. A mudança parou.")
                        .arg(m_pastaDados, db::systemCause(erro)));
    }

    bool falhaPasta(const QString &rel, int erro)
    {
        return para(QStringLiteral("Não foi possível dar ao grupo a pasta %1 da pasta de dados "
                                   "%2: %3. A mudança parou.")
                        .arg(rel, m_pastaDados, db::systemCause(erro)));
    }

    // Why a folder of the earlier installation, opened as `st` at `nivel`
    // levels down, is not entered (empty: it is): one reached before by
    // another way, or one of the data folder put inside meanwhile, would be
    // copied again or into itself.
    QString naoEntra(const struct stat &st, int nivel) const
    {
        if (m_feitas.count(identidade(st)))
            return QStringLiteral("é uma pasta da própria pasta de dados, posta na instalação "
                                  "anterior enquanto a cópia era feita; não foi copiada");
        if (m_origens.count(identidade(st)))
            return QStringLiteral("é uma pasta já lida por outro caminho: a instalação anterior "
                                  "%1; não foi copiada de novo")
                .arg(mudou);
        if (nivel > MaxProfundidade)
            return QStringLiteral("está a mais de %1 pastas de profundidade na instalação "
                                  "anterior; nem ela nem o que contém foram copiados")
                .arg(MaxProfundidade);
        return {};
    }

    // The data folder's own default list on the folder open as `fd`.
    bool listaComoADaPasta(int fd) const
    {
        QByteArray lista;
        return db::accessOfNewIn(fd, 0660, &lista) && lista == m_listaPadrao;
    }

    // A folder of the earlier installation: made in the data folder, private
    // to root while it fills (a member may plant names in the data folder,
    // never in it), or entered where a run before made it: each closed to the
    // group while the copy fills it, the group's, as the data folder is, once
    // filled.
    bool subpasta(int de, const struct stat &origem, const PastaPtr &para, const QByteArray &nome,
                  const QByteArray &rel, int nivel)
    {
        const bool nova = ::mkdirat(para->fd, nome.constData(), 0700) == 0;
        if (!nova && errno != EEXIST)
            return falha(rel, errno);
        noPasso(PassoMudanca::PastaFeita, para->fd, nome);
        // Never through a link: the name may lead elsewhere by now.
        const int fd = ::openat(para->fd, nome.constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            struct stat la;
            const bool ha = ::fstatat(para->fd, nome.constData(), &la, AT_SYMLINK_NOFOLLOW) == 0;
            falta(rel, ha && !S_ISDIR(la.st_mode) ? ocupadoPor(la.st_mode) : db::systemCause(e));
            return true;
        }
        const PastaPtr feita = std::make_shared<Pasta>(fd);
        bool privada = false;
        if (const QString porque = naoUsa(fd, st, nova, &privada); !porque.isEmpty()) {
            falta(rel, porque);
            return true;
        }
        m_feitas.insert(identidade(st));
        if (!pasta(de, feita, rel + '/', privada, nivel))
            return false;
        Pendente p;
        p.pasta = feita;
        p.rel = nomeLegivel(rel);
        p.tempos[0] = origem.st_atim;
        p.tempos[1] = origem.st_mtim;
        m_pendentes.push_back(std::move(p));
        ++m_pastasPendentes;
        return m_pastasPendentes < MaxPastasPendentes || descarrega();
    }

    // Why the folder open as `fd` (seen as `st`) under a folder's name is
    // not filled (empty: it is, closed to the group until it is whole).
    // `nova`: this run made it. *privada: no other account ever entered it.
    QString naoUsa(int fd, struct stat &st, bool nova, bool *privada)
    {
        const auto ocupada = [](const QString &como) {
            return ocupado(QStringLiteral("por uma pasta %1").arg(como));
        };
        if (m_feitas.count(identidade(st)) || m_origens.count(identidade(st)))
            return ocupada(QStringLiteral("que esta mudança já usa com outro nome"));
        const bool deRoot = st.st_uid == ::geteuid();
        const bool fechada = (st.st_mode & 077) == 0;
        if (nova) {
            const auto lista = nomes(fd);
            if (!deRoot || !fechada || !lista || !lista->empty())
                return ocupada(QStringLiteral("posta por outro enquanto a cópia era feita"));
            *privada = true;
            return {};
        }
        if (!deRoot)
            return ocupada(QStringLiteral("da conta %1, não do administrador do sistema como as "
                                          "que a mudança faz")
                               .arg(db::accountName(st.st_uid)));
        // Closed: a stopped run's, made by it (never entered by another
        // account), or closed by it on entry (the sticky bit says so).
        if (fechada) {
            *privada = !(st.st_mode & S_ISVTX);
            return {};
        }
        if (st.st_gid != m_dados.st_gid || (st.st_mode & 07777) != (m_dados.st_mode & 07777)
            || !listaComoADaPasta(fd))
            return ocupada(QStringLiteral("que não é do grupo como as que a mudança faz (grupo "
                                          "%1, modo %2, lista de acesso padrão %3)")
                               .arg(db::groupName(st.st_gid), modoTexto(st.st_mode),
                                    listaComoADaPasta(fd) ? QStringLiteral("a da pasta de dados")
                                                          : QStringLiteral("outra")));
        // One a run before filled: closed to the group while this one fills
        // it, so that no member's process inside renames or replaces what
        // the copy names there; marked as closed by a run.
        if (::fchmod(fd, (st.st_mode & 07700) | S_ISVTX) != 0 || ::fstat(fd, &st) != 0)
            return QStringLiteral("a pasta da pasta de dados não pôde ser fechada ao grupo "
                                  "durante a cópia: %1")
                .arg(db::systemCause(errno));
        return {};
    }

    // 1: the plain file open as `fd` holds exactly the bytes of `in`; 0: it
    // holds others; -1, with errno: it could not be read.
    static int mesmosBytes(int in, const struct stat &antes, int fd, const struct stat &la)
    {
        if (la.st_size != antes.st_size)
            return 0;
        std::vector<char> a(Pedaco), b(Pedaco);
        for (off_t em = 0; em < antes.st_size;) {
            const size_t n = size_t(std::min<off_t>(off_t(Pedaco), antes.st_size - em));
            if (const int e = db::readAt(in, a.data(), qint64(n), em)) {
                errno = e;
                return -1;
            }
            if (const int e = db::readAt(fd, b.data(), qint64(n), em)) {
                errno = e;
                return -1;
            }
            if (std::memcmp(a.data(), b.data(), n) != 0)
                return 0;
            em += off_t(n);
        }
        return 1;
    }

    // What stands under the name in `para`, a plain file seen as `la`:
    // counted as there (true) when it holds the earlier bytes and the
    // access the move gives its copies, or one of root's is given it;
    // *substitui where other bytes may be replaced. Otherwise named missing.
    bool jaEsta(int in, const struct stat &antes, const PastaPtr &para, bool privada,
                const QByteArray &nome, const QByteArray &rel, const struct stat &la,
                bool *substitui)
    {
        *substitui = false;
        errno = noPasso(PassoMudanca::Comparando, para->fd, nome);
        const int fd = errno ? -1
                             : ::openat(para->fd, nome.constData(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        const bool aberto = fd >= 0 && ::fstat(fd, &st) == 0;
        int iguais = -1;
        if (aberto && (!mesmo(st, la) || !S_ISREG(st.st_mode))) {
            ::close(fd);
            falta(rel, ocupado(QStringLiteral("por outro, enquanto a cópia era feita")));
            return false;
        }
        if (aberto)
            iguais = mesmosBytes(in, antes, fd, st);
        const int e = errno;
        if (iguais < 0) {
            if (fd >= 0)
                ::close(fd);
            falta(rel, QStringLiteral("o arquivo com esse nome na pasta de dados não pôde ser "
                                      "comparado: %1")
                           .arg(db::systemCause(e)));
            return false;
        }
        // Nothing of either changed while they were compared.
        struct stat depois, ainda;
        if (::fstat(in, &depois) != 0 || !inalterado(antes, depois) || ::fstat(fd, &ainda) != 0
            || !inalterado(st, ainda)) {
            ::close(fd);
            falta(rel, mudou);
            return false;
        }
        if (iguais == 0) {
            ::close(fd);
            if (privada)
                *substitui = true;
            else
                falta(rel, ocupado(QStringLiteral("por outro conteúdo")));
            return false;
        }
        // The earlier bytes: the office's group uses the file as it would
        // the copy, or root alone could have made it (given that access).
        bool ok = db::hasAccess(fd, m_acesso);
        if (!ok && st.st_uid == ::geteuid() && st.st_nlink == 1) {
            if (const int e2 = db::giveAccess(fd, m_acesso)) {
                ::close(fd);
                falta(rel, QStringLiteral("o arquivo com esse nome na pasta de dados não pôde "
                                          "receber o acesso do grupo: %1")
                               .arg(db::systemCause(e2)));
                return false;
            }
            ok = db::hasAccess(fd, m_acesso);
        }
        ::close(fd);
        if (!ok) {
            falta(rel, QStringLiteral("já está na pasta de dados com o mesmo conteúdo, mas não com "
                                      "o acesso que a mudança dá às suas cópias (dono %1, grupo "
                                      "%2, modo %3, lista de acesso): os outros do grupo não o "
                                      "usariam como ela; remova-o da pasta de dados, e a próxima "
                                      "execução o copia")
                           .arg(db::accountName(st.st_uid), db::groupName(st.st_gid),
                                modoTexto(st.st_mode)));
            return false;
        }
        r.jaEstavam << nomeLegivel(rel);
        return true;
    }

    // A plain file's copy, made in the work folder, given the group's access
    // before its first byte and the earlier file's dates, waiting then to
    // take its name in `para`.
    bool arquivo(int in, const struct stat &antes, const PastaPtr &para, bool privada,
                 const QByteArray &nome, const QByteArray &rel)
    {
        // A file with another name may be one from anywhere on the disk that
        // a member linked here: it is copied, for the group to read, only
        // when the office's group could read it already.
        if (antes.st_nlink > 1 && !grupoJaLia(antes)) {
            falta(rel, QStringLiteral("tem outro nome fora desta pasta, e o grupo da pasta de "
                                      "dados não podia lê-lo"));
            return true;
        }
        // What stands under the name already: the same bytes count as
        // copied; other bytes are replaced only where no other account
        // could have put them.
        bool substitui = false;
        struct stat la;
        if (::fstatat(para->fd, nome.constData(), &la, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(la.st_mode)) {
                falta(rel, ocupadoPor(la.st_mode));
                return true;
            }
            if (jaEsta(in, antes, para, privada, nome, rel, la, &substitui) || !substitui)
                return true;
        } else if (errno != ENOENT) {
            falta(rel, db::systemCause(errno));
            return true;
        }

        char numero[DigitosCopia + 1];
        std::snprintf(numero, sizeof numero, "%010llu", ++m_numero);
        const QByteArray trabalho(numero);
        const int out = ::openat(m_trabalho, numero,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0)
            return falha(rel, errno);
        int falhou = db::giveAccess(out, m_acesso);
        QString naoLido;
        if (!falhou)
            falhou = bytes(in, antes, out, para->fd, nome, &naoLido);
        if (!falhou && naoLido.isEmpty()) {
            noPasso(PassoMudanca::Lido, para->fd, nome);
            struct stat depois;
            if (::fstat(in, &depois) != 0 || !inalterado(antes, depois))
                naoLido = mudou;
        }
        const timespec tempos[2] = {antes.st_atim, antes.st_mtim};
        if (!falhou && naoLido.isEmpty() && ::futimens(out, tempos) != 0)
            falhou = errno;
        // A share tells a refused write at the latest when the file closes.
        if (::close(out) != 0 && !falhou && naoLido.isEmpty() && errno != EINTR)
            falhou = errno;
        if (falhou || !naoLido.isEmpty())
            ::unlinkat(m_trabalho, numero, 0);
        if (falhou)
            return falha(rel, falhou);
        if (!naoLido.isEmpty()) {
            falta(rel, naoLido);
            return true;
        }
        Pendente p;
        p.pasta = para;
        p.nome = nome;
        p.rel = nomeLegivel(rel);
        p.trabalho = trabalho;
        p.substitui = substitui;
        m_pendentes.push_back(std::move(p));
        m_bytesPendentes += antes.st_size;
        if (int(m_pendentes.size()) >= MaxPendentes || m_bytesPendentes >= MaxBytesPendentes)
            return descarrega();
        return true;
    }

    // The bytes of `in` written whole to `out`, its holes kept: 0, or the
    // errno of the write refused; a read that fails or ends before the size
    // seen is told in *naoLido.
    int bytes(int in, const struct stat &antes, int out, int para, const QByteArray &nome,
              QString *naoLido)
    {
        const off_t tamanho = antes.st_size;
        bool pelaCopiaDoSistema = true;
        std::vector<char> buffer;
        for (off_t em = 0; em < tamanho;) {
            // The next stretch of data; a disk that cannot tell holes has none.
            off_t dados = ::lseek(in, em, SEEK_DATA);
            if (dados < 0 && errno == ENXIO)
                break;
            if (dados < 0)
                dados = em;
            if (dados >= tamanho)
                break;
            off_t fim = ::lseek(in, dados, SEEK_HOLE);
            if (fim <= dados || fim > tamanho)
                fim = tamanho;
            for (off_t at = dados; at < fim;) {
                const size_t n = size_t(std::min<off_t>(off_t(Pedaco), fim - at));
                if (const int e = noPasso(PassoMudanca::Escrita, para, nome))
                    return e;
                if (pelaCopiaDoSistema) {
                    loff_t de = at, para2 = at;
                    const ssize_t w = ::copy_file_range(in, &de, out, &para2, n, 0);
                    if (w > 0) {
                        at += w;
                        continue;
                    }
                    if (w == 0) {
                        *naoLido = mudou;
                        return 0;
                    }
                    if (errno == EINTR)
                        continue;
                    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                        return errno;
                    // The system's copy does not serve here (another disk, a
                    // share), or a failure whose side only a plain read and
                    // write tell.
                    pelaCopiaDoSistema = false;
                }
                buffer.resize(Pedaco);
                const ssize_t lidos = ::pread(in, buffer.data(), n, at);
                if (lidos < 0 && errno == EINTR)
                    continue;
                if (lidos < 0) {
                    *naoLido = QStringLiteral("não pôde ser lido: %1").arg(db::systemCause(errno));
                    return 0;
                }
                if (lidos == 0) {
                    *naoLido = mudou;
                    return 0;
                }
                for (ssize_t feitos = 0; feitos < lidos;) {
                    const ssize_t w =
                        ::pwrite(out, buffer.data() + feitos, size_t(lidos - feitos), at + feitos);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w < 0)
                        return errno;
                    if (w == 0)
                        return ENOSPC;
                    feitos += w;
                }
                at += lidos;
            }
            em = fim;
        }
        // A hole at the end keeps the file's length.
        if (::ftruncate(out, tamanho) != 0)
            return errno;
        return 0;
    }

    // The whole copy under its work name takes its real name in its folder:
    // never over a name taken, unless `p.substitui`. 0, or the errno of the
    // refusal (EEXIST: the name is taken).
    int daNome(const Pendente &p)
    {
        if (p.substitui)
            return ::renameat(m_trabalho, p.trabalho.constData(), p.pasta->fd, p.nome.constData())
                           == 0
                       ? 0
                       : errno;
        if (::renameat2(m_trabalho, p.trabalho.constData(), p.pasta->fd, p.nome.constData(),
                        RENAME_NOREPLACE)
            == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A disk that cannot refuse a taken name in a rename: a second name,
        // which never replaces one, then the work name goes.
        if (::linkat(m_trabalho, p.trabalho.constData(), p.pasta->fd, p.nome.constData(), 0) != 0)
            return errno;
        ::unlinkat(m_trabalho, p.trabalho.constData(), 0);
        return 0;
    }

    // The copies waiting take their names once their bytes are on the disk,
    // and the folders filled become the group's; false once a failure
    // stopped the copy.
    bool descarrega()
    {
        if (m_pendentes.empty())
            return true;
        std::vector<Pendente> lote;
        lote.swap(m_pendentes);
        m_bytesPendentes = 0;
        m_pastasPendentes = 0;
        if (sincroniza(m_trabalho) != 0)
            return falhaSincronia(errno);
        for (const Pendente &p : lote) {
            if (p.trabalho.isEmpty()) {
                if (!paraOGrupo(p))
                    return false;
                continue;
            }
            noPasso(PassoMudanca::Nomeando, p.pasta->fd, p.nome);
            const int e = daNome(p);
            if (e == 0) {
                r.copiados << p.rel;
                continue;
            }
            ::unlinkat(m_trabalho, p.trabalho.constData(), 0);
            if (e == EEXIST || e == ENOTEMPTY || e == EISDIR)
                r.faltam << QStringLiteral("%1 (%2)").arg(
                    p.rel, ocupado(QStringLiteral("por outro, enquanto a cópia era feita")));
            else if (e == EXDEV)
                r.faltam
                    << QStringLiteral("%1 (a pasta de destino está em outro disco)").arg(p.rel);
            else
                return falha(p.rel, e);
        }
        return true;
    }

    // A folder filled becomes the group's, as the data folder is, with the
    // earlier folder's dates.
    bool paraOGrupo(const Pendente &p)
    {
        const int fd = p.pasta->fd;
        if (::fchown(fd, uid_t(-1), m_dados.st_gid) != 0)
            return falhaPasta(p.rel, errno);
        if (!m_listaPadrao.isEmpty()
            && ::fsetxattr(fd, "system.posix_acl_default", m_listaPadrao.constData(),
                           size_t(m_listaPadrao.size()), 0)
                   != 0)
            return falhaPasta(p.rel, errno);
        if (::fchmod(fd, m_dados.st_mode & 07777) != 0 || ::futimens(fd, p.tempos) != 0)
            return falhaPasta(p.rel, errno);
        return true;
    }

    // The work folder open as `fd` emptied, its copies first and its mark
    // last, so that a stop at any instant leaves it recognisable or empty;
    // only when it holds nothing but its mark and copies of root's. False
    // when anything else is there (then nothing is removed), or remains.
    static bool limpaTrabalho(int fd)
    {
        const auto lista = nomes(fd);
        if (!lista)
            return false;
        std::vector<QByteArray> copias;
        for (const QByteArray &nome : *lista) {
            struct stat st;
            if ((nome != MarcaTrabalho && !nomeDeCopia(nome))
                || ::fstatat(fd, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
                return false;
            if (nome != MarcaTrabalho)
                copias.push_back(nome);
        }
        bool limpa = true;
        for (const QByteArray &nome : copias)
            if (::unlinkat(fd, nome.constData(), 0) != 0)
                limpa = false;
        if (limpa && ::unlinkat(fd, MarcaTrabalho, 0) != 0 && errno != ENOENT)
            limpa = false;
        return limpa;
    }

    // The emptied work folder's name removed while it still leads to it.
    static bool removePasta(int dados, const QByteArray &nome, int fd)
    {
        struct stat la, aberta;
        return ::fstat(fd, &aberta) == 0
               && ::fstatat(dados, nome.constData(), &la, AT_SYMLINK_NOFOLLOW) == 0
               && mesmo(la, aberta) && ::unlinkat(dados, nome.constData(), AT_REMOVEDIR) == 0;
    }

    // The work folders of a run that was stopped: each proven by its name's
    // shape, its owner and its mode, and by its mark, or by holding nothing
    // (a stop while it was removed), then emptied and removed. Anything
    // else is left whole where it is, and said.
    void limpaRestos()
    {
        const auto lista = nomes(m_fdDados);
        if (!lista)
            return;
        for (const QByteArray &nome : *lista) {
            if (!nomeDeTrabalho(nome))
                continue;
            const int fd = ::openat(m_fdDados, nome.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat st, marca;
            const auto conteudo = fd >= 0 ? nomes(fd) : std::nullopt;
            const bool nossa =
                fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()
                && (st.st_mode & 0777) == 0700 && conteudo
                && (conteudo->empty()
                    || (::fstatat(fd, MarcaTrabalho, &marca, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISREG(marca.st_mode) && marca.st_uid == ::geteuid()));
            if (nossa && limpaTrabalho(fd) && removePasta(m_fdDados, nome, fd)) {
                r.restos << QStringLiteral("Removidas as cópias incompletas que uma execução "
                                           "interrompida deixou em %1.")
                                .arg(nomeLegivel(nome));
            } else {
                r.restos << QStringLiteral("%1 não foi feita por esta mudança, ou guarda algo "
                                           "além das suas cópias: ficou como estava.")
                                .arg(nomeLegivel(nome));
            }
            if (fd >= 0)
                ::close(fd);
        }
    }

    db::FileAccess m_acesso;
    QByteArray m_listaPadrao;
    struct stat m_dados;
    QString m_pastaDados;
    int m_fdDados = -1;
    int m_trabalho = -1;
    QByteArray m_nomeTrabalho;
    unsigned long long m_numero = 0;
    std::vector<Pendente> m_pendentes;
    qint64 m_bytesPendentes = 0;
    int m_pastasPendentes = 0;
    // The folders of the data folder this run made or entered (the data
    // folder and the work folder among them), and those of the earlier
    // folder it read: none is ever entered as the other, nor twice.
    std::set<Identidade> m_feitas;
    std::set<Identidade> m_origens;
};

// A setting's value as the operator reads it.
QString comoTexto(const Instalacao &i, const char *chave)
{
    const QString chaveTexto = QString::fromLatin1(chave);
    if (chaveTexto == QLatin1String("usuario_reabertura"))
        return QString::number(i.usuarioReabertura);
    if (chaveTexto == QLatin1String("pasta_impressao"))
        return i.pastaImpressao;
    return (chaveTexto == QLatin1String("data_minima") ? i.dataMinima : i.dataMaxima)
        .toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QString nomeLegivel(const QByteArray &nome)
{
    QString texto;
    const auto escapa = [&](uchar c) {
        texto += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    };
    const auto continua = [&](qsizetype at) { return (uchar(nome[at]) & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < nome.size();) {
        const uchar c = uchar(nome[i]);
        if (c == '\\') {
            texto += QStringLiteral("\\\\");
            ++i;
            continue;
        }
        if (c == '\n' || c == '\t' || c == '\r') {
            texto += c == '\n'   ? QStringLiteral("\\n")
                     : c == '\t' ? QStringLiteral("\\t")
                                 : QStringLiteral("\\r");
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            escapa(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            texto += QChar(c);
            ++i;
            continue;
        }
        // A whole, shortest sequence of UTF-8 is a character; anything else,
        // a byte shown by its value.
        qsizetype n = 0;
        uchar menor = 0x80, maior = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            menor = c == 0xE0 ? 0xA0 : 0x80;
            maior = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            menor = c == 0xF0 ? 0x90 : 0x80;
            maior = c == 0xF4 ? 0x8F : 0xBF;
        }
        bool valido = n > 0 && i + n <= nome.size() && uchar(nome[i + 1]) >= menor
                      && uchar(nome[i + 1]) <= maior;
        for (qsizetype k = 2; valido && k < n; ++k)
            valido = continua(i + k);
        if (!valido) {
            escapa(c);
            ++i;
            continue;
        }
        texto += QString::fromUtf8(nome.constData() + i, n);
        i += n;
    }
    return texto;
}

void defineGanchoMudanca(GanchoMudanca g)
{
    gancho = g;
}

TravaInstalacao::TravaInstalacao(const QString &programa) : m_programa(programa)
{
    m_pasta = ::open(QFile::encodeName(programa).constData(),
                     O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (m_pasta < 0) {
        m_recusa = QStringLiteral("A pasta do programa %1 não pôde ser aberta: %2.")
                       .arg(programa, db::systemCause(errno));
        return;
    }
    const QString arquivo = programa + u'/' + QString::fromLatin1(NomeTrava);
    // A file of this account's alone, which no other may open to hold it,
    // removed by the run that holds it when it ends: the one held is the
    // one under the name, or another run removed it meanwhile.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        m_trava = ::openat(m_pasta, NomeTrava,
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st, la;
        if (m_trava < 0 || ::fstat(m_trava, &st) != 0) {
            m_recusa = QStringLiteral("A trava do instalador %1 não pôde ser aberta: %2.")
                           .arg(arquivo, db::systemCause(errno));
            return;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0
            || st.st_nlink > 1) {
            m_recusa = QStringLiteral("A trava do instalador %1 não é um arquivo só de quem "
                                      "instala (dono: %2, modo %3): remova-a e execute "
                                      "novamente.")
                           .arg(arquivo, db::accountName(st.st_uid), modoTexto(st.st_mode));
            return;
        }
        // (A disk that keeps no such holds has nothing to refuse.)
        if (::flock(m_trava, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            m_recusa = QStringLiteral("Outra execução do instalador está trabalhando no programa "
                                      "em %1 agora. Espere que ela termine e execute novamente.")
                           .arg(programa);
            return;
        }
        if (::fstatat(m_pasta, NomeTrava, &la, AT_SYMLINK_NOFOLLOW) == 0 && mesmo(la, st))
            return;
        ::close(m_trava);
        m_trava = -1;
    }
    m_recusa = QStringLiteral("A trava do instalador %1 não pôde ser tomada.").arg(arquivo);
}

TravaInstalacao::~TravaInstalacao()
{
    // Removed while still held, and only the very file held.
    struct stat st, la;
    if (m_recusa.isEmpty() && m_trava >= 0 && ::fstat(m_trava, &st) == 0
        && ::fstatat(m_pasta, NomeTrava, &la, AT_SYMLINK_NOFOLLOW) == 0 && mesmo(la, st))
        ::unlinkat(m_pasta, NomeTrava, 0);
    for (const int fd : {m_trava, m_pasta})
        if (fd >= 0)
            ::close(fd);
}

QStringList TravaInstalacao::limpaParciais() const
{
    QStringList linhas;
    if (!m_recusa.isEmpty())
        return linhas;
    const auto lista = nomes(m_pasta);
    if (!lista)
        return linhas;
    // The settings' partial name: their base, ".parcial-" and twelve hex
    // digits. In the program folder only its owner could have made one.
    const QByteArray prefixo = QByteArray(Instalacao::NomeArquivo).chopped(4) + ".parcial-";
    for (const QByteArray &nome : *lista) {
        const QByteArray resto = nome.mid(prefixo.size());
        if (!nome.startsWith(prefixo) || resto.size() != 12
            || !std::all_of(resto.cbegin(), resto.cend(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
               }))
            continue;
        struct stat st;
        if (::fstatat(m_pasta, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlinkat(m_pasta, nome.constData(), 0) == 0)
            linhas << QStringLiteral("Removida a gravação incompleta que uma execução interrompida "
                                     "deixou na pasta do programa: %1.")
                          .arg(nomeLegivel(nome));
    }
    ::fsync(m_pasta);
    return linhas;
}

std::unique_ptr<MudancaInstalacao> MudancaInstalacao::pedida(const QStringList &argumentos,
                                                             const QString &pastaDados,
                                                             const TravaInstalacao &trava)
{
    const qsizetype at = argumentos.indexOf(QString::fromLatin1(Opcao));
    if (at < 0)
        return nullptr;
    QString anterior = argumentos.value(at + 1);
    if (anterior.startsWith(QLatin1String("--")))
        anterior.clear();
    return std::make_unique<MudancaInstalacao>(anterior, pastaDados, trava);
}

MudancaInstalacao::MudancaInstalacao(const QString &anterior, const QString &dados,
                                     const TravaInstalacao &trava)
    : m_trava(trava), m_pastaAnterior(anterior), m_pastaDados(dados)
{
    if (!trava.recusa().isEmpty()) {
        m_recusa = trava.recusa();
        return;
    }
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
    struct stat &st = m_anteriorStat;
    m_recusa = abre(anterior, QStringLiteral("A pasta da instalação anterior"), &m_fdAnterior, &st);
    if (!m_recusa.isEmpty())
        return;
    // A folder another account may still enter or change is no place to
    // read from: a name in it may lead anywhere by the time it is opened.
    if (st.st_uid != 0 || (st.st_mode & 077) != 0) {
        m_recusa = QStringLiteral("A pasta da instalação anterior %1 não é só do administrador do "
                                  "sistema (dono: %2, modo %3): outra conta ainda pode entrar "
                                  "nela ou mudar o que ela contém. Antes, como root: chown "
                                  "root:root %4 e chmod 0700 %4.")
                       .arg(anterior, db::accountName(st.st_uid), modoTexto(st.st_mode),
                            db::shellWord(anterior));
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
    // Nothing is ever written inside the earlier folder, and nothing of the
    // data folder read as the earlier one's.
    if (dentroDe(m_fdDados, st) || dentroDe(m_fdAnterior, m_dadosStat)) {
        m_recusa = QStringLiteral("A pasta de dados %1 e a pasta da instalação anterior %2 estão "
                                  "uma dentro da outra: a mudança não grava nada dentro da "
                                  "instalação anterior. Indique em QV_PASTA_DADOS uma pasta fora "
                                  "dela.")
                       .arg(dados, anterior);
        return;
    }
    // While the move runs the data folder is closed to every account but
    // its owner: it must be root's, or its owner could open it again.
    if (m_dadosStat.st_uid != ::geteuid()) {
        m_recusa = QStringLiteral("A pasta de dados %1 não é do administrador do sistema (dono: "
                                  "%2): durante a mudança ela fica fechada às outras contas, e o "
                                  "dono poderia abri-la. Antes, como root: chown root %3.")
                       .arg(dados, db::accountName(m_dadosStat.st_uid), db::shellWord(dados));
        return;
    }
    // A run stopped with the data folder closed: its mode before is the
    // office's, kept in the record beside the program.
    QString motivo;
    const std::optional<Registro> registro = leRegistro(trava.pasta(), &motivo);
    if (!registro) {
        m_recusa =
            QStringLiteral("O registro do instalador %1/%2 não pôde ser lido (%3): nada foi "
                           "copiado nem gravado. Ele diz o modo que a pasta de dados tinha "
                           "antes de uma mudança interrompida a fechar; confira o modo da "
                           "pasta de dados (o README a faz com chmod 2770), remova o "
                           "registro e execute novamente.")
                .arg(trava.programa(), QString::fromLatin1(TravaInstalacao::NomeRegistro), motivo);
        return;
    }
    // (Opened again since by hand, it keeps what it was given.)
    if (ehRegistrada(registro->fechada, m_dadosStat) && (m_dadosStat.st_mode & 077) == 0)
        m_dadosStat.st_mode = (m_dadosStat.st_mode & S_IFMT) | registro->modo;

    // Every copy gets what a new file of the data folder gets, and its
    // group: a list that cannot be read is never taken for none.
    errno = noPasso(PassoMudanca::ListaAcesso, m_fdDados, {});
    const std::optional<db::FileAccess> acesso =
        errno ? std::nullopt : db::accessOfNewIn(m_fdDados, 0660, &m_listaPadrao);
    if (!acesso) {
        m_recusa = QStringLiteral("A lista de acesso padrão da pasta de dados %1 não pôde ser "
                                  "lida (%2): sem ela as cópias não seriam do grupo como os "
                                  "arquivos novos da pasta. Nada foi copiado nem gravado.")
                       .arg(dados, db::systemCause(errno));
        return;
    }
    m_acesso = *acesso;
    m_acesso.group = m_dadosStat.st_gid;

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
    const std::optional<QByteArray> lido = lePequeno(
        m_fdAnterior, nome.constData(), TamanhoMaximoConfiguracao, mudou, &visto, &motivo);
    if (!lido && motivo.isEmpty()) {
        m_semConfiguracao = QStringLiteral("A instalação anterior não tem configuração (%1): "
                                           "valem os valores padrão.")
                                .arg(arquivo);
        return;
    }
    if (!lido) {
        danificada(motivo);
        return;
    }
    const QByteArray &conteudo = *lido;
    // What the earlier program would have read wrongly: a file cut in the
    // middle of a line (its last value cut short), or text that is not UTF-8.
    if (!conteudo.isEmpty() && !conteudo.endsWith('\n')) {
        danificada(QStringLiteral("termina no meio de uma linha"));
        return;
    }
    if (!QUtf8StringView(conteudo.constData(), conteudo.size()).isValidUtf8()) {
        danificada(QStringLiteral("contém bytes que não são texto UTF-8"));
        return;
    }
    motivo.clear();
    m_anterior = Instalacao::interpreta(conteudo, &motivo, &m_chavesAnteriores);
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
    // Each value the office chose: the environment's, else the earlier
    // settings', else the default, said which.
    QString alem;        // what is said of the value kept besides
    bool levada = false; // carried to the data folder
    const auto conta = [&](const char *chave, const char *variavel, auto copia) {
        const QString nome = QString::fromLatin1(chave);
        const QString anterior = m_chavesAnteriores.contains(nome) ? comoTexto(*m_anterior, chave)
                                                                   : QStringLiteral("nenhum valor");
        if (variavel && !qgetenv(variavel).trimmed().isEmpty()) {
            linhas << QStringLiteral("Dado em %1: %2=%3 (a instalação anterior tinha %4)")
                          .arg(QString::fromLatin1(variavel), nome, comoTexto(i, chave), anterior);
        } else if (m_chavesAnteriores.contains(nome)) {
            alem.clear();
            levada = false;
            copia();
            linhas << QStringLiteral("%1: %2=%3%4")
                          .arg(levada ? QStringLiteral("Levado para a pasta de dados")
                                      : QStringLiteral("Mantido da instalação anterior"),
                               nome, comoTexto(i, chave), alem);
        } else {
            const QString padrao = comoTexto(i, chave);
            linhas << QStringLiteral("Ausente da configuração anterior: %1 (vale o padrão: %2)")
                          .arg(nome, padrao.isEmpty() ? QStringLiteral("nenhum") : padrao);
        }
    };
    conta("usuario_reabertura", "QV_USUARIO_REABERTURA",
          [&] { i.usuarioReabertura = m_anterior->usuarioReabertura; });
    conta("pasta_impressao", "QV_PASTA_IMPRESSAO", [&] {
        i.pastaImpressao = m_anterior->pastaImpressao;
        // The folder where the earlier installation stood (the program's
        // own path, or the one it was put aside under) holds no data any
        // more: a print folder inside it is carried to the data folder.
        const QString era = QDir::cleanPath(i.pastaImpressao);
        for (const QString &onde : {m_trava.programa(), m_pastaAnterior}) {
            const QString raiz = QDir::cleanPath(onde);
            if (!era.startsWith(u'/') || (era != raiz && !era.startsWith(raiz + u'/')))
                continue;
            i.pastaImpressao = QDir::cleanPath(m_pastaDados + era.mid(raiz.size()));
            levada = true;
            alem = QStringLiteral(" (a instalação anterior tinha %1, dentro da pasta onde ela "
                                  "estava: vai para o mesmo lugar na pasta de dados)")
                       .arg(m_anterior->pastaImpressao);
            return;
        }
        if (era.isEmpty())
            return;
        // One elsewhere stays; where it is not a folder, said so.
        using Kind = DataFolderState::Kind;
        switch (judgeDataFolder(era).kind) {
        case Kind::Missing:
        case Kind::DanglingLink:
            alem = QStringLiteral(" (atenção: essa pasta não existe, e a impressão direta é "
                                  "recusada até que ela seja feita)");
            break;
        case Kind::NotAFolder:
        case Kind::LinkLoop:
            alem = QStringLiteral(" (atenção: esse caminho não é uma pasta, e a impressão "
                                  "direta é recusada até que seja)");
            break;
        case Kind::NoAnswer: alem = QStringLiteral(" (atenção: essa pasta não respondeu)"); break;
        default: break;
        }
    });
    conta("data_minima", nullptr, [&] { i.dataMinima = m_anterior->dataMinima; });
    conta("data_maxima", nullptr, [&] { i.dataMaxima = m_anterior->dataMaxima; });
    return linhas;
}

CopiaAnterior MudancaInstalacao::copia() const
{
    // A deep earlier folder holds a descriptor for each level, and the
    // copies waiting one for each folder.
    rlimit limite;
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limite);
    }
    Copia c(m_acesso, m_listaPadrao, m_dadosStat, m_pastaDados);
    QString motivo;
    std::optional<Registro> registro = leRegistro(m_trava.pasta(), &motivo);
    if (!registro) {
        c.para(QStringLiteral("O registro do instalador %1/%2 não pôde ser lido (%3). Nada foi "
                              "copiado.")
                   .arg(m_trava.programa(), QString::fromLatin1(TravaInstalacao::NomeRegistro),
                        motivo));
        return c.r;
    }
    // Another data folder a stopped run left closed is given back first.
    if (registro->fechada && !ehRegistrada(registro->fechada, m_dadosStat))
        c.r.restos << devolveOutra(*registro->fechada, registro->modo);

    // The data folder closed to the group for the run, its mode kept first
    // where the next run finds it should this one stop.
    const mode_t modo = m_dadosStat.st_mode & 07777;
    Registro fechada;
    fechada.fechada = registrada(m_dadosStat, m_pastaDados);
    fechada.modo = modo;
    if (const QString erro = gravaRegistro(m_trava, fechada); !erro.isEmpty()) {
        c.para(QStringLiteral("%1 Nada foi copiado.").arg(erro));
        return c.r;
    }
    if (::fchmod(m_fdDados, modo & 07700) != 0) {
        c.para(QStringLiteral("A pasta de dados %1 não pôde ser fechada ao grupo durante a "
                              "mudança: %2. Nada foi copiado.")
                   .arg(m_pastaDados, db::systemCause(errno)));
        gravaRegistro(m_trava, {});
        return c.r;
    }
    // The copy's own descriptor of the data folder, held to the end.
    const PastaPtr topo = std::make_shared<Pasta>(::fcntl(m_fdDados, F_DUPFD_CLOEXEC, 0));
    if (topo->fd < 0) {
        c.para(QStringLiteral("A pasta de dados %1 não pôde ser aberta: %2.")
                   .arg(m_pastaDados, db::systemCause(errno)));
    } else {
        if (c.comeca(topo->fd, m_anteriorStat))
            c.pasta(m_fdAnterior, topo, {}, false, 0);
        c.termina();
    }

    // Given back to the group; the record goes once that is on the disk.
    if (::fchmod(m_fdDados, modo) != 0) {
        c.para(QStringLiteral("A pasta de dados %1 não pôde voltar ao modo %2 e ficou fechada ao "
                              "grupo: %3. Como root: chmod %2 %4; a próxima execução também a "
                              "devolve.")
                   .arg(m_pastaDados, modoTexto(modo), db::systemCause(errno),
                        db::shellWord(m_pastaDados)));
        return c.r;
    }
    if (topo->fd < 0 || !c.sincronizaTudo())
        return c.r;
    if (const QString erro = gravaRegistro(m_trava, {}); !erro.isEmpty())
        c.r.restos << erro;
    // The folder filled is the one the settings will name.
    struct stat agora;
    if (::stat(QFile::encodeName(m_pastaDados).constData(), &agora) != 0
        || !mesmo(agora, m_dadosStat))
        c.para(QStringLiteral("O caminho %1 não leva mais à pasta de dados em que a mudança "
                              "copiou: ela foi trocada ou movida durante a cópia.")
                   .arg(m_pastaDados));
    return c.r;
}

QString MudancaInstalacao::registraConclusao() const
{
    Registro r;
    r.anterior = registrada(m_anteriorStat, m_pastaAnterior);
    r.dados = registrada(m_dadosStat, m_pastaDados);
    return gravaRegistro(m_trava, r);
}

bool MudancaInstalacao::concluida(const QString &programa, const QString &anterior,
                                  const QString &dados)
{
    const int pasta = ::open(QFile::encodeName(programa).constData(),
                             O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (pasta < 0)
        return false;
    QString motivo;
    const std::optional<Registro> r = leRegistro(pasta, &motivo);
    ::close(pasta);
    if (!r || !r->anterior || !r->dados || r->fechada)
        return false;
    const auto e = [](const PastaRegistrada &p, const QString &caminho) {
        struct stat st;
        return p.caminho == QFile::encodeName(caminho) && ::lstat(p.caminho.constData(), &st) == 0
               && S_ISDIR(st.st_mode) && st.st_dev == p.dev && st.st_ino == p.ino;
    };
    return e(*r->anterior, anterior) && e(*r->dados, dados);
}

bool MudancaInstalacao::executa(Instalacao &i, QTextStream &out, QTextStream &err) const
{
    if (!m_semConfiguracao.isEmpty())
        out << m_semConfiguracao << "\n";
    for (const QString &linha : mantem(i))
        out << linha << "\n";
    const CopiaAnterior c = copia();
    for (const QString &linha : c.restos)
        out << linha << "\n";
    for (const QString &nome : c.copiados)
        out << "Copiado: " << nome << "\n";
    for (const QString &nome : c.jaEstavam)
        out << "Já estava na pasta de dados: " << nome << "\n";
    for (const QString &nome : c.deixados)
        out << "Deixado de fora: " << nome << "\n";
    if (!c.programa.isEmpty())
        out << "Arquivos do programa anterior, deixados de fora (a nova instalação os substitui): "
            << c.programa.join(QStringLiteral(", ")) << "\n";
    out << QStringLiteral("%1 arquivo(s) copiado(s) agora, %2 já estava(m) na pasta de dados %3, "
                          "%4 deixado(s) de fora.\n")
               .arg(c.copiados.size())
               .arg(c.jaEstavam.size())
               .arg(m_pastaDados)
               .arg(c.deixados.size());
    out << Qt::flush;
    if (c.completa()) {
        out << QStringLiteral("A mudança está completa: cada arquivo da instalação anterior está "
                              "na pasta de dados %1. A pasta %2 ficou como estava: remova-a quando "
                              "estiver satisfeito com a mudança.\n")
                   .arg(m_pastaDados, m_pastaAnterior);
        return true;
    }
    if (!c.erro.isEmpty())
        err << c.erro << "\n";
    if (!c.faltam.isEmpty()) {
        err << QStringLiteral("A mudança NÃO está completa: %1 arquivo(s) da instalação anterior "
                              "não está(ão) na pasta de dados:\n")
                   .arg(c.faltam.size());
        for (const QString &nome : c.faltam)
            err << "  Falta: " << nome << "\n";
    }
    err << QStringLiteral("Nada foi gravado na configuração. Não remova a pasta %1: resolva o que "
                          "está acima e execute o instalador novamente com os mesmos argumentos; "
                          "ele mantém o que já foi copiado e copia o que falta.\n")
               .arg(m_pastaAnterior);
    err << Qt::flush;
    return false;
}
