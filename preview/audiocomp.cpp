#include "audiocomp.h"

audiocomp::audiocomp()
{
    setSize (30, 30);
}
