#include "ctypetraitgadget.h"

// The settings reader finds gadgets by their class name, so the name must be known before main.
static void registerTypeTraitGadget()
{
    qRegisterMetaType<CTypeTraitGadget>("CTypeTraitGadget");
}
Q_CONSTRUCTOR_FUNCTION(registerTypeTraitGadget)
