/* A host that passes string literals and a const DataHead wherever a function only reads the
 * argument. A literal is const in C++ (and in C with -Wwrite-strings), so this compiles only where
 * every such parameter is const: with g++ -Werror, as under MSVC's conformance mode, a literal
 * for a char * parameter is an error. Compiled as C and as C++ with warnings as errors; not run. */
#include "Varnelo.h"

int varnelo_const_inputs(unsigned long vi, const DataHead *head);

int varnelo_const_inputs(unsigned long vi, const DataHead *head) {
    unsigned long opened = 0;
    int sum = Open("TCPIP::127.0.0.1::5025::SOCKET", &opened);
    sum += SendCommand(vi, ":RUN");
    sum += SaveWaveform(vi, 1, "wave.csv");
    sum += GetData(vi, 1, "wave.bin", 0);
    sum += GetWaveformDataToFile(vi, "wave.bin", 1, "Model", head);
    sum += GetScreenWaveformDataToFile(vi, "screen.csv", 1, "Model", head);
    sum += GetWaveformImage(vi, "screen.bmp");
    sum += BinSwitchToCsvFun("wave.bin", "wave.csv");
    return sum;
}
