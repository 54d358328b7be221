#pragma once

// Fills the runtime's entries for the task service and the environment manager. Call on the GUI
// thread before runtimeInit.
void registerApiRuntimeComponents();
