// The host file manager's operations on its keys. Each leaves the manager either to list
// the directory again or to dispatch the key left in lastKey (0: the next key typed).
#pragma once

enum class HostStep { kList, kDispatch };

HostStep MarkAllFiles();         // ALT-A
HostStep CopyHostFiles();        // ALT-C: start a copy, or copy into this directory
HostStep DeleteHostFiles();      // ALT-D
HostStep ShowHostHelp();         // ALT-H
HostStep RemoveAllMarks();       // ALT-I
HostStep EditHostCommand();      // ALT-K
HostStep ChangeHostMask();       // ALT-M
HostStep RenameHostFile();       // ALT-R
HostStep SwitchDetails();        // ALT-S
HostStep TypeHostFile();         // ALT-T
HostStep CreateHostDirectory();  // ALT-U
HostStep ToggleHostMark();       // ALT-V
HostStep PurgeHostFiles();       // ALT-Y
