#pragma once
// The program entry that every edition shares: names the
// running edition, registers the project layer's asset kinds, makes the
// design layer's design scene the themed stage's with the project layer's
// content catalog (in the record form of the running edition), then runs the
// shared application (framework/Application.h) with the edition's settings'
// names. Answers the program's exit status.
//
// Threads: the program's main thread, once.

#include "framework/AFSettings.h"
#include "framework/Edition.h"

int RunEdition(int argc, char** argv, EditionKind edition, const AFSettingsNames& names);
