#pragma once
// The session set-up lives in tests/support (shared by the session, command
// and notification e2e tests).
#include "session_umgebung.h"
