// Includes every header it uses; member functions of the same names are not
// system calls.
#include "completo.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>

int abre(const char *name, QFile &file)
{
    file.open(QIODevice::ReadOnly);
    file.close();
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return ::close(fd);
}
