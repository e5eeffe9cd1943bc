#include "gameplay/PlayHost.h"

PlayHost& PlayHost::Get() {
    static PlayHost host;
    return host;
}
