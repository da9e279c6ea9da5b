// Lumara: the front panel of the twelve-output car-audio processor.
#include "app/LumaraApp.h"
#include "link/SessionHost.h"
#include "platform/Settings.h"

int main(int argc, char** argv) {
    CLumaraApp app;
    // What the device has not had when the program ends is kept here for the next start.
    app.m_LinkEnvironment.noteFolder = platform::SettingsStore::StateFolder().toStdString();
    app.m_LinkEnvironment.noStateHome = app.m_LinkEnvironment.noteFolder.empty();
    return app.Run(argc, argv);
}
