#pragma once
// The number of packages whose calls gave a wrong result.
int callEveryPackage();
