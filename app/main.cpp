#include "app/Startup.h"

int main(int argc, char* argv[]) {
    return kovrin::app::Start(argc, argv);
}
