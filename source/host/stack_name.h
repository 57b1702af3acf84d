/*
 * Declares one function that takes nothing and returns nothing.
 */
#pragma once
void SetUntitledStackName();
