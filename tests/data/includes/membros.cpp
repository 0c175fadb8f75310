// A call is a member's only where it is one: after "." or "->" or a class's
// "::", or unqualified inside that class (a class derived from it, a test of
// its fixture). The same name called anywhere else in the file is the
// system's.
// (Text for the checker only: never compiled.)
#include "membros.h"

#include <functional>

namespace armazem {

Arquivo::Arquivo(int modo) : m_modo{modo}, m_escritos(0)
{
    open("padrao", modo);
}

void Arquivo::grava(const char *texto)
{
    write(texto, 1);
    auto depois = [this] { return wait(10); };
}

} // namespace armazem

namespace {

class Fila
{
public:
    int wait(int ms) { return ms; }
    void espera() { wait(100); }
};

class Copia : public armazem::Arquivo
{
public:
    void copia() { open("copia", 0); }
};

} // namespace

using MesmoArquivo = armazem::Arquivo;

TEST_F(MesmoArquivo, GravaSemAbrir)
{
    write("z", 1);
}

TEST_P(MesmoArquivo, AbreEmCadaModo)
{
    open("w", GetParam());
}

int armazem::Registro::Linha::le()
{
    return read(nullptr, 0);
}

template <class T> void armazem::Modelo<T>::copia(const T &valor)
{
    write(valor, 2);
}

void repete(const std::function<int(int)> &read)
{
    read(3);
}

void usa(armazem::Arquivo &outro, armazem::Arquivo *terceiro)
{
    outro.write("x", 1);
    terceiro->open("y", 0);
    armazem::Arquivo::wait(5);
}

void livre(int fd)
{
    write(fd, "a", 1); // falta: write
    read(fd, nullptr, 0); // falta: read
    link("a", "b");
}

void armazem::Registro::close(int codigo)
{
    open("registro", codigo); // falta: open
    Fila().wait(1);
    auto dorme = [] { wait(nullptr); }; // falta: wait
}
