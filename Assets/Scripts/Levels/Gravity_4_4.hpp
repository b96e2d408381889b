#pragma once

#include "engine/core/Script.hpp"

// A marker with no behaviour: the stage 4_4 script hides its object on the first frame and shows it
// later.
class Gravity_4_4 : public engine::Script {};
