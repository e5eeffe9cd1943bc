#include "engine/Components.h"

namespace engine {
Camera* Camera::main = nullptr;
}
