# vindra_fuzz(fuzz_name DEPS vindra::lib) per target
