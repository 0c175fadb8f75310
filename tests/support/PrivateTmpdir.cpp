// Runs a program with a temporary folder of its own: a tmpfs mounted, with
// the options given, on FOLDER, in a mount namespace whose mounts are
// private, so that no other process sees the mount and it goes with the
// namespace however the program ends; TMPDIR names FOLDER. Where the system
// refuses what this needs (a namespace, private mounts, a tmpfs) it says why
// in Portuguese, decided by the error the system gave, never by a tool's
// words, and ends with 77: the test that needs it skips. A chroot whose root
// is no mount point is one such place: its mounts cannot be made private.
//
// Usage: qv_private_tmpdir FOLDER OPTIONS PROGRAM [ARGUMENT...]
//   OPTIONS as mount(8) takes them for a tmpfs: noexec,nosuid,nodev,size=50m

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr int Skipped = 77;

std::string errorName(int error)
{
    const char *name = strerrorname_np(error);
    return name ? name : std::to_string(error);
}

[[noreturn]] void skip(const std::string &why)
{
    std::printf("pulado: %s\n", why.c_str());
    std::exit(Skipped);
}

[[noreturn]] void fail(const std::string &what, int error)
{
    std::printf("FALHOU: %s: %s\n", what.c_str(), errorName(error).c_str());
    std::exit(1);
}

// The errors by which the system refuses a namespace of its own.
bool refused(int error)
{
    return error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS
           || error == ENOSYS;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "uso: qv_private_tmpdir PASTA OPÇÕES PROGRAMA [ARGUMENTO...]\n");
        return 2;
    }
    const char *folder = argv[1];
    unsigned long flags = 0;
    std::string data;
    for (std::string rest = argv[2]; !rest.empty();) {
        const size_t comma = rest.find(',');
        const std::string option = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        if (option == "noexec")
            flags |= MS_NOEXEC;
        else if (option == "nosuid")
            flags |= MS_NOSUID;
        else if (option == "nodev")
            flags |= MS_NODEV;
        else if (!option.empty())
            data += (data.empty() ? "" : ",") + option;
    }

    if (unshare(CLONE_NEWNS) != 0) {
        const int error = errno;
        if (error == EPERM && geteuid() != 0)
            skip("só o administrador do sistema monta uma pasta temporária própria (unshare: "
                 "EPERM)");
        if (refused(error))
            skip("o sistema não dá a este processo um espaço de montagens próprio (unshare: "
                 + errorName(error) + ")");
        fail("unshare", error);
    }
    // Unless every mount is private here, the tmpfs would reach the
    // namespaces that share this one's mounts: the whole system's.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        const int error = errno;
        if (error == EINVAL)
            skip("a raiz deste sistema não é um ponto de montagem (uma raiz mudada, como num "
                 "chroot): as montagens do teste não podem ser tornadas privadas e alcançariam "
                 "o resto do sistema (mount: EINVAL)");
        if (error == EPERM || error == EACCES)
            skip("o sistema não deixa este processo tornar privadas as suas montagens (mount: "
                 + errorName(error) + ")");
        fail("mount --make-rprivate /", error);
    }
    if (mount("qvteste", folder, "tmpfs", flags, data.c_str()) != 0) {
        const int error = errno;
        if (error == ENODEV)
            skip("o sistema não tem o disco em memória (tmpfs) para montar (ENODEV)");
        if (error == EPERM || error == EACCES)
            skip("o sistema não deixa este processo montar um disco em memória (tmpfs) (mount: "
                 + errorName(error) + ")");
        fail(std::string("mount tmpfs ") + folder, error);
    }
    if (setenv("TMPDIR", folder, 1) != 0)
        fail("setenv", errno);
    execvp(argv[3], argv + 3);
    fail(argv[3], errno);
}
