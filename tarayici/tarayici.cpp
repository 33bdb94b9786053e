// The DevTools pipe driver.
