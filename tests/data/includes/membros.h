#pragma once

// Members named as the system's calls: they are these classes' own only
// inside the classes, their members' bodies and their derived classes.
// (Text for the checker only: never compiled.)

#include <functional>

// The project's own function of a system call's name is called as it is.
bool link(const char *de, const char *para);

// A parameter is a name only inside its function.
void agenda(const std::function<int(int)> &wait);

namespace armazem {

class Arquivo
{
public:
    explicit Arquivo(int modo);
    bool open(const char *nome, int modo);
    long write(const void *dados, long tamanho);
    static int wait(int ms);
    void grava(const char *texto);

private:
    int m_modo;
    long m_escritos{0};
};

class Registro
{
public:
    struct Linha
    {
        int read(char *destino, int tamanho);
        int le();
    };
    void close(int codigo);
};

template <class T> class Modelo
{
public:
    void write(const T &valor, int vezes);
    void copia(const T &valor);
};

} // namespace armazem
