// Names inside strings, raw strings and characters are text, not calls.
const char *a = "::open(x, O_RDONLY)";
const char *b = R"x(::fsync(fd) "and" errno)x";
const char c = '\'';
int digits = 1'000;
