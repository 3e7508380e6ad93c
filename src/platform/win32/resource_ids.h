// Numbers of the resources built into wisplet.exe, shared by the resource script and the code.
#pragma once

#define WISPLET_IDI_PROGRAM 101
#define WISPLET_IDB_CONTROL_FACE 102
