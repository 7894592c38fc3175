/*
 * Keeps one shared instance, created empty on the first call.
 */
#include "sales/SalesUpload.h"

TSalesUpload& SalesUpload()
{
    static TSalesUpload upload;
    return upload;
}
