#include "flow/FlowServices.h"

FlowServices& FlowServices::Get() {
    static FlowServices services;
    return services;
}
