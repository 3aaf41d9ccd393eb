// The lower layer of the fixture.
int low();
