cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= min(uint(int(u) >> (uniforms[1].z & 31)), 2365730008u);
  [branch] if ((id & 7) < 6) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (d >= (u + 2081220735u)) {
        b += d;
        d ^= (d - (a / (3900717921u | 1)));
        { uint t = c; c = b; b = t; }
      }
      d ^= uint(max(int(uint(max(int(c), int(a)))), int(4294967295u)));
      array[(b - d) & 3] = ((b >> (a & 31)) - 810165033u);
      [forcecase] switch ((reversebits(v)) & 7) {
      case 6: {
        d = uint(int((id * 485442227u)) >> (uint(min(int(id), int(704664385u))) & 31));
        u = uint(min(int(uniforms[1].z), int(min(uniforms[1].z, 3191992460u))));
        break;
      }
      case 4:
      case 0: {
        c += array[uint(int(b) >> (1379061638u & 31)) & 3];
        break;
      }
      default: {
        { uint t = a; a = b; b = t; }
        [branch] if ((d * b) < array[d & 3]) { c += (uint(min(int(u), int(494043399u))) / (3835734198u | 1)); break; }
        break;
      }
      case 3: {
        b += ((a - 1740564634u) - (d < b ? c : c));
        b += typed[(reversebits(b)) & 63];
        break;
      }
      }
    } }
    c += uint(min(int((b - b)), int(3012750098u)));
    [forcecase] switch (uniforms[uniforms[2].z & 3].w & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c += min(d, (b % (118428889u | 2)));
        array[b & 3] = i0;
        [branch] if (int(i0) >= int(v)) { continue; }
      } }
      d ^= ((uint(abs(int(v)))) / (0u | 1));
      break;
    }
    default: {
      [branch] if (((u >> (d & 31)) & 3) != (u & 3)) {
        [branch] if (((uint(min(int(v), int(v))) ^ (((v ^ v) & 1) == 0 ? v : v)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += array[id & 3];
        v += v;
        d = d;
      }
      [branch] if ((int(a) >= int(c) ? b : u) < uint(max(int(a), int(5u)))) {
        u ^= (uniforms[1].z >> (64u & 31));
        b += (reversebits(a));
        v = max((u + uniforms[2].z), 346246066u);
      }
      break;
    }
    case 0: {
      [branch] if ((((-u) ^ uint(min(int(v), int(u)))) & 1) == 0) {
        d = (uint(min(int(v), int(a))) + (a ^ 1683673507u));
        d = a;
        { uint t = c; c = b; b = t; }
      }
      array[(id >> (494478339u & 31)) & 3] = (reversebits(uniforms[b & 3].w));
      break;
    }
    case 1: {
      [forcecase] switch (u & 7) {
      case 3: {
        d = (u * 1539392096u);
        array[c & 3] = b;
        break;
      }
      case 4: {
        a += (uint(abs(int((b & 65u)))));
        c = id;
        break;
      }
      case 6:
      case 5: {
        a += (uint(max(int(c), int(382742889u))) + 2884299269u);
        break;
      }
      }
      v = uint(max(int((v & u)), int(4027591130u)));
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(uint(abs(int(id)))) & 3] = raw.Load(((c ^ d) & 63) * 4);
      } }
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((uniforms[0].z * 688655231u)) >= int(uint(max(int(v), int(7u))))) { continue; }
    v += v;
    u = min(i0, (uniforms[3].z << (i0 & 31)));
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 1) {
      [branch] if ((c | 2147483648u) >= id) {
        v = uniforms[2].z;
        array[c & 3] = array[(firstbitlow(a)) & 3];
        a ^= (reversebits((d >> (a & 31))));
      }
      c ^= b;
      [branch] if (((c ^ (a >> (id & 31))) & 1) == 0) { { uint t = b; b = c; c = t; } continue; }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        v += uniforms[1].z;
      } }
      a = ((int(d) >= int(b) ? d : u) >> (5u & 31));
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int((int(u) >= int(i0) ? uniforms[1].z : i1)) < int((u < uniforms[3].z ? v : i0))) {
        [branch] if ((((b - 2528521943u) ^ min(d, id)) & 1) == 0) { c ^= b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = (c * 122834882u);
      } else {
        { uint t = c; c = a; a = t; }
        b += ((d << (c & 31)) ^ 1816668227u);
      }
      v += (v + 1106137453u);
      [branch] if (int(a) >= int((countbits(i0)))) {
        v += (reversebits((u << (577702020u & 31))));
        b ^= ((d >= u ? d : d) + (firstbitlow(c)));
      } else {
        d += min((((d ^ a) & 1) == 0 ? a : id), (int(id) < int(a) ? c : c));
        v ^= uniforms[(i1 & u) & 3].w;
        u += ((u - u) ^ i1);
      }
      c ^= uint(int((a & id)) >> ((a | id) & 31));
    } }
  } }
  b ^= ((d % (1262190443u | 2)) + 4294967280u);
  b += ((int(id) < int(v) ? b : a) & 2330346491u);
  array[(((b ^ v) & 1) == 0 ? b : id) & 3] = min((c >> (4014447047u & 31)), (a / (2856948274u | 1)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 35) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  result[id] = r;
}
