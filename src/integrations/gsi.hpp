#pragma once
// The GSI receiver: the loopback endpoint games post their state to.
#include "integrations/integrations.hpp"
