// Filling the class table with every neutral (group 0) and operating-system (group 1)
// class of the engine.
#pragma once

// Creates the class table. Returns -1 and changes nothing when it exists already, else 0.
int RegisterClasses();
