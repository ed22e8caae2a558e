/*
 * Passes the command line to the Qt front end unchanged.
 */
#include "qt/Startup.h"

int main(int argc, char* argv[]) {
    return kovrin::qt::Start(argc, argv);
}
