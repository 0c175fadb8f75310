// Names of the system's that are not its calls here: members, the project's
// own functions and values, calls with no arguments of what takes some,
// another library's namesakes. Nothing here may be found.
// (Text for the checker only: never compiled.)
#include <QFile>
#include <functional>
#include <istream>

class Arquivo
{
public:
    void fsync();
    bool open(int modo);
    int *read(const char *nome);
};

enum Modo { O_LEITURA, O_RDONLY_TAMBEM, SEEK_FIM };

bool Arquivo::open(int modo)
{
    return modo == O_LEITURA || modo == SEEK_FIM;
}

void janela(QFile &f, Arquivo *p, QWidget *w, std::istream &in, QString &linha)
{
    f.close();
    p->fsync();
    f.open(QIODevice::ReadOnly);
    QFile::rename(linha, linha);
    w->close();
    close();
    std::getline(in, linha);
    auto ligado = std::bind(&Arquivo::fsync, p);
    struct statistics s;
    int stat_total = O_RDONLY_TAMBEM;
}

void grava(const std::function<void(int)> &write)
{
    write(1);
}
