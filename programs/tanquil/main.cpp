// TANQUIL: plots one bank of a raw powder pattern, writes it as a text table and fits single
// peaks. It takes no command-line arguments.
#include "programs/tanquil/tanquil.h"

int main() { vorn::tanquil_main(); }
