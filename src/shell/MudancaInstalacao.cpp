#include "shell/MudancaInstalacao.h"

#include "platform/db/DatabaseFile.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QUtf8StringView>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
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

const QString mudou = QStringLiteral("mudou durante a cópia");

QString ocupado(const QString &como)
{
    return QStringLiteral("o nome já está ocupado na pasta de dados %1, que ficou como estava")
        .arg(como);
}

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
    Copia(const db::FileAccess &acesso, const QByteArray &listaPadrao, const struct stat &dados)
        : m_acesso(acesso), m_listaPadrao(listaPadrao), m_dados(dados)
    {}
    ~Copia()
    {
        if (m_trabalho >= 0)
            ::close(m_trabalho);
    }
    Copia(const Copia &) = delete;
    Copia &operator=(const Copia &) = delete;

    // What an interrupted run left in the data folder cleared, and this run's
    // work folder made; false once a failure stopped the copy.
    bool comeca(int dados)
    {
        m_fdDados = dados;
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
                return falha(QStringLiteral("a pasta de trabalho"), errno);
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
                return falha(QStringLiteral("a pasta de trabalho"), e);
            }
            ::close(marca);
            m_trabalho = fd;
            m_nomeTrabalho = nome;
            return true;
        }
        return falha(QStringLiteral("a pasta de trabalho"), EEXIST);
    }

    // Copies what the folder open as `de` holds into `para`; false once a
    // failure stopped the copy. `privada`: `para` is a folder of root's no
    // other account may enter, where nothing but a run of this move put a
    // name.
    bool pasta(int de, const PastaPtr &para, const QByteArray &prefixo, bool topo, bool privada)
    {
        const auto lista = nomes(de);
        if (!lista) {
            falta(prefixo.isEmpty() ? QByteArray(".") : prefixo.chopped(1),
                  QStringLiteral("a pasta não pôde ser lida: %1").arg(db::systemCause(errno)));
            return true;
        }
        for (const QByteArray &nome : *lista) {
            const QByteArray rel = prefixo + nome;
            if (topo && doProgramaAnterior(nome)) {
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
            // The data folder itself, given inside the earlier one, is never
            // copied into itself.
            if (mesmo(aberto, m_dados)) {
                ::close(fd);
                deixa(rel, QStringLiteral("é a própria pasta de dados"));
                continue;
            }
            const bool segue = S_ISDIR(aberto.st_mode)
                                   ? subpasta(fd, aberto, para, nome, rel)
                                   : arquivo(fd, aberto, para, privada, nome, rel);
            ::close(fd);
            if (!segue)
                return false;
        }
        return true;
    }

    // The copies waiting given their names, the work folder removed and the
    // data on the disk; false when that failed (the copy's failure, if it
    // stopped, stays the one told).
    bool termina()
    {
        bool ok = r.erro.isEmpty();
        if (!descarrega())
            ok = false;
        // Whatever did not take its name (a failure) goes with the work folder.
        if (m_trabalho >= 0 && !limpaTrabalho(m_trabalho)) {
            r.restos << QStringLiteral("A pasta de trabalho %1 não pôde ser esvaziada e ficou na "
                                       "pasta de dados; a próxima execução a remove.")
                            .arg(nomeLegivel(m_nomeTrabalho));
        } else if (m_trabalho >= 0) {
            removePasta(m_fdDados, m_nomeTrabalho, m_trabalho);
        }
        if (m_trabalho >= 0) {
            ::close(m_trabalho);
            m_trabalho = -1;
        }
        // The names given reach the disk before the settings do.
        if (ok && sincroniza(m_fdDados) != 0)
            ok = falha(QStringLiteral("a pasta de dados"), errno);
        return ok;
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
        if (r.erro.isEmpty())
            r.erro = QStringLiteral("Não foi possível copiar %1 para a pasta de dados: %2. A "
                                    "mudança parou.")
                         .arg(oQue, db::systemCause(erro));
        return false;
    }

    bool falha(const QByteArray &rel, int erro) { return falha(nomeLegivel(rel), erro); }

    // A folder of the earlier installation: made in the data folder, private
    // to root while it fills (a member may plant names in the data folder,
    // never in it), or entered where a run before made it or it was there;
    // the group's, as the data folder is, once filled.
    bool subpasta(int de, const struct stat &origem, const PastaPtr &para, const QByteArray &nome,
                  const QByteArray &rel)
    {
        if (::mkdirat(para->fd, nome.constData(), 0700) != 0 && errno != EEXIST)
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
            falta(rel, ha && !S_ISDIR(la.st_mode)
                           ? ocupado(QStringLiteral("por algo que não é uma pasta (%1)")
                                         .arg(db::notPlainFile(la.st_mode)))
                           : db::systemCause(e));
            return true;
        }
        const PastaPtr feita = std::make_shared<Pasta>(fd);
        // Made by root and closed to every other account since: only a run
        // of this move put names in it.
        const bool privada = st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
        if (!pasta(de, feita, rel + '/', false, privada))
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

    // 1: the plain file under `nome` in `para` holds exactly the bytes of
    // `in`; 0: it holds others; -1, with errno: it could not be read.
    int mesmosBytes(int in, const struct stat &antes, int para, const QByteArray &nome,
                    const struct stat &la)
    {
        if (la.st_size != antes.st_size)
            return 0;
        const int fd = ::openat(para, nome.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !mesmo(st, la) || !S_ISREG(st.st_mode)) {
            const int e = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            errno = e;
            return e ? -1 : 0;
        }
        std::vector<char> a(Pedaco), b(Pedaco);
        int resposta = 1;
        for (off_t em = 0; em < antes.st_size && resposta == 1;) {
            const size_t n = size_t(std::min<off_t>(off_t(Pedaco), antes.st_size - em));
            if (const int e = db::readAt(in, a.data(), qint64(n), em)) {
                errno = e;
                resposta = -1;
                break;
            }
            if (db::readAt(fd, b.data(), qint64(n), em) != 0
                || std::memcmp(a.data(), b.data(), n) != 0)
                resposta = 0;
            em += off_t(n);
        }
        const int e = errno;
        ::close(fd);
        errno = e;
        return resposta;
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
                falta(rel, ocupado(QStringLiteral("por algo que não é um arquivo comum (%1)")
                                       .arg(db::notPlainFile(la.st_mode))));
                return true;
            }
            const int iguais = mesmosBytes(in, antes, para->fd, nome, la);
            if (iguais < 0) {
                falta(rel, QStringLiteral("o arquivo com esse nome na pasta de dados não pôde ser "
                                          "comparado: %1")
                               .arg(db::systemCause(errno)));
                return true;
            }
            if (iguais == 1) {
                struct stat depois;
                if (::fstat(in, &depois) != 0 || !inalterado(antes, depois))
                    falta(rel, mudou);
                else
                    r.jaEstavam << nomeLegivel(rel);
                return true;
            }
            if (!privada) {
                falta(rel, ocupado(QStringLiteral("por outro conteúdo")));
                return true;
            }
            substitui = true;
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
            return falha(QStringLiteral("a pasta de dados"), errno);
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
            return falha(p.rel, errno);
        if (!m_listaPadrao.isEmpty()
            && ::fsetxattr(fd, "system.posix_acl_default", m_listaPadrao.constData(),
                           size_t(m_listaPadrao.size()), 0)
                   != 0)
            return falha(p.rel, errno);
        if (::fchmod(fd, m_dados.st_mode & 07777) != 0 || ::futimens(fd, p.tempos) != 0)
            return falha(p.rel, errno);
        return true;
    }

    // Every copy in the work folder open as `fd` removed; false when
    // anything else is there, or remains.
    static bool limpaTrabalho(int fd)
    {
        const auto lista = nomes(fd);
        if (!lista)
            return false;
        bool limpa = true;
        for (const QByteArray &nome : *lista) {
            struct stat st;
            if (nome != MarcaTrabalho && !nomeDeCopia(nome)) {
                limpa = false;
                continue;
            }
            if (::fstatat(fd, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(st.st_mode) || ::unlinkat(fd, nome.constData(), 0) != 0)
                limpa = false;
        }
        return limpa;
    }

    // The emptied work folder's name removed while it still leads to it.
    static void removePasta(int dados, const QByteArray &nome, int fd)
    {
        struct stat la, aberta;
        if (::fstat(fd, &aberta) == 0
            && ::fstatat(dados, nome.constData(), &la, AT_SYMLINK_NOFOLLOW) == 0
            && mesmo(la, aberta))
            ::unlinkat(dados, nome.constData(), AT_REMOVEDIR);
    }

    // The work folders of a run that was stopped: each proven by its name's
    // shape, its owner, its mode and its mark, then emptied and removed.
    // Anything else is left where it is, and said.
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
            const bool nossa = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()
                               && (st.st_mode & 0777) == 0700
                               && ::fstatat(fd, MarcaTrabalho, &marca, AT_SYMLINK_NOFOLLOW) == 0
                               && S_ISREG(marca.st_mode) && marca.st_uid == ::geteuid();
            if (nossa && limpaTrabalho(fd)) {
                removePasta(m_fdDados, nome, fd);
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
    int m_fdDados = -1;
    int m_trabalho = -1;
    QByteArray m_nomeTrabalho;
    unsigned long long m_numero = 0;
    std::vector<Pendente> m_pendentes;
    qint64 m_bytesPendentes = 0;
    int m_pastasPendentes = 0;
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
    // One move of this earlier folder at a time: another would clear this
    // one's work as what a stopped run left. No other account can open the
    // folder to hold it.
    // (A disk that keeps no such holds has nothing to refuse.)
    if (::flock(m_fdAnterior, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        m_recusa = QStringLiteral("Outra execução do instalador está mudando a instalação "
                                  "anterior %1 agora. Espere que ela termine e execute novamente.")
                       .arg(anterior);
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
    QString motivo;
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
    const auto conta = [&](const char *chave, const char *variavel, auto copia) {
        const QString nome = QString::fromLatin1(chave);
        const QString anterior = m_chavesAnteriores.contains(nome) ? comoTexto(*m_anterior, chave)
                                                                   : QStringLiteral("nenhum valor");
        if (variavel && !qgetenv(variavel).trimmed().isEmpty()) {
            linhas << QStringLiteral("Dado em %1: %2=%3 (a instalação anterior tinha %4)")
                          .arg(QString::fromLatin1(variavel), nome, comoTexto(i, chave), anterior);
        } else if (m_chavesAnteriores.contains(nome)) {
            copia();
            linhas << QStringLiteral("Mantido da instalação anterior: %1=%2")
                          .arg(nome, comoTexto(i, chave));
        } else {
            const QString padrao = comoTexto(i, chave);
            linhas << QStringLiteral("Ausente da configuração anterior: %1 (vale o padrão: %2)")
                          .arg(nome, padrao.isEmpty() ? QStringLiteral("nenhum") : padrao);
        }
    };
    conta("usuario_reabertura", "QV_USUARIO_REABERTURA",
          [&] { i.usuarioReabertura = m_anterior->usuarioReabertura; });
    conta("pasta_impressao", "QV_PASTA_IMPRESSAO",
          [&] { i.pastaImpressao = m_anterior->pastaImpressao; });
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
    Copia c(m_acesso, m_listaPadrao, m_dadosStat);
    const int dados = ::fcntl(m_fdDados, F_DUPFD_CLOEXEC, 0);
    if (dados < 0) {
        c.r.erro = QStringLiteral("A pasta de dados %1 não pôde ser aberta: %2.")
                       .arg(m_pastaDados, db::systemCause(errno));
        return c.r;
    }
    const PastaPtr topo = std::make_shared<Pasta>(dados);
    if (c.comeca(dados))
        c.pasta(m_fdAnterior, topo, {}, true, false);
    c.termina();
    return c.r;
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
