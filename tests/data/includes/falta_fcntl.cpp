// Calls open() with its flags, leaving <fcntl.h> to another header, and reads errno with no header for it.
#include <sys/mount.h>
#include <unistd.h>

int abre(const char *name)
{
    // ::open(name, O_RDONLY) in a comment does not count, nor "O_RDONLY".
    const int fd = ::open(name, O_WRONLY); // falta: open, O_WRONLY
    if (fd < 0)
        return errno; // falta: errno
    ::close(fd);
    return ::umount2(name, 0);
}
