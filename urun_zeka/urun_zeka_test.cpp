#include "urun_zeka/urun_zeka.hpp"

#include <gtest/gtest.h>
