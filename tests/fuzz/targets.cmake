# vindra_fuzz(fuzz_name DEPS vindra::lib) per target
vindra_fuzz(fuzz_helpers DEPS vindra::base)
