#pragma once

/** Turns SIGTERM and SIGHUP into the running application's systemRequestedQuit(), called
    on the message thread, so that the system ending the program shuts it down as the close
    button does. Call once, from the message thread, while the application object exists.
*/
void forwardQuitSignalsToApplication();
