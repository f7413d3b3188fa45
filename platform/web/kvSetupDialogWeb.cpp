#include "kvSetupDialog.h"

// The page is the web's setup dialog (app/web): it asks for the mode and the sound before
// the program starts and passes the choice on the command line, so nothing is shown here.
kvSetupResult kvRunSetupDialog(const std::vector<std::string>&, kvSetupChoice&)
{
    return kvSetupResult::NoDisplay;
}
