// Writes each of its arguments to standard output, each preceded by its length in bytes and a
// blank, so a test can see exactly what arrived.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        std::printf("%zu %s", std::strlen(argv[i]), argv[i]);
    return argc - 1;
}
