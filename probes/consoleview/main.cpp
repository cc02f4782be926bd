#include "w_ps_stat.h"

#include "startup/ProgramStart.h"

int main(int argc, char *argv[])
{
    ProgramStart::Options options;
    options.at96Dpi = true;
    ProgramStart start(argc, argv, options);
    if (start.ended())
        return start.exitCode();
    w_ps_stat window;
    window.Set_Start_IP(start.argument(1));
    return start.exec(window);
}
