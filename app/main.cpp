// Lumara: the front panel of the twelve-output car-audio processor.
#include "app/LumaraApp.h"

int main(int argc, char** argv) {
    CLumaraApp app;
    return app.Run(argc, argv);
}
