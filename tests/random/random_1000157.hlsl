cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = ((id & 7) < 6 ? a : (countbits(b)));
  [branch] if (((d ^ a) & 3) != ((id & b) & 3)) {
    d ^= id;
    [forcecase] switch ((id - d) & 7) {
    case 7:
    case 3: {
      [branch] if ((uint(int(uniforms[2].z) >> (uniforms[0].z & 31)) & 3) != ((v % (2015203378u | 2)) & 3)) {
        d ^= uint(min(int(uint(min(int(b), int(b)))), int(2271676686u)));
        b += (reversebits((firstbitlow(id))));
        array[(int(a) >= int(uniforms[0].z) ? b : uniforms[3].z) & 3] = d;
        v = (int((uniforms[2].z - 2u)) < int((uniforms[1].z + 1630052708u)) ? (uniforms[3].z - 31u) : u);
      }
      [branch] if (((d ^ id) & 3) != (array[uniforms[2].z & 3] & 3)) {
        a += a;
      } else {
        { uint t = a; a = d; d = t; }
        [branch] if (int((id ^ c)) < int((id - b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= (b + (id >> (2317146128u & 31)));
        { precise uint t = uint(int((min(float(c), float(id)) + 0.5))); c += t; }
      }
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = c;
      } }
      break;
    }
    }
    { precise uint t = ((((c ^ a) & 1) == 0 ? b : a) / ((countbits(id)) | 1)); c += t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b += ((c * a) ^ 31u);
        [branch] if ((id & 7) < 3) { array[a & 3] = min((id << (b & 31)), min(id, c)); continue; }
        [branch] if (((u | b) & 3) != ((firstbithigh(b)) & 3)) { continue; }
      } }
      { precise uint t = (int((id / (1105691559u | 1))) >= int((id * c)) ? (id % (1962797999u | 2)) : (b ^ b)); c ^= t; }
      { precise uint t = uint(int(max((asfloat(id) + asfloat(a)), (ceil(1e30))))); d += t; }
    } }
  } else {
    [branch] if (b >= (b - uniforms[1].z)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = ((a & 3) != ((c % (v | 2)) & 3) ? (d - a) : (-id));
        v += uniforms[1].z;
        [branch] if ((int(v) < int(u) ? u : uniforms[0].z) >= (firstbithigh(u))) { a += (int((id + 2679181563u)) < int((a << (32u & 31))) ? uint(max(int(a), int(b))) : (c / (32u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= c;
      } }
      a = (a & 905640801u);
      [branch] if ((((int(v) < int(u) ? uniforms[2].z : uniforms[2].z) ^ uniforms[u & 3].w) & 1) == 0) {
        array[(firstbitlow(d)) & 3] = (max(d, 5u) % (uniforms[0].z | 2));
        c = (firstbitlow((u + 379277845u)));
        { precise uint t = uint(int((round((float(c & 0xFFFF) * 0.25))))); a = t; }
      }
      [branch] if ((uniforms[1].z * u) < (-uniforms[0].z)) {
        { precise uint t = uint((((float(d & 0xFFFF) * 0.25) * (float(id & 0xFFFF) * 0.25) + asfloat(u)) * float(v))); d = t; }
        { precise uint t = uint(max((ceil(float(b))), (float(int(b)) + float(d)))); d += t; }
        d ^= id;
      } else {
        a ^= ((b - d) & 255u);
        c += (uint(max(int(c), int(1600038239u))) | 1565222624u);
        [branch] if ((max(b, 1098622799u) & 3) != (max(d, 0u) & 3)) { c = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = c;
      }
    }
    d = ((~c) & 3668640701u);
    d += c;
  }
  array[u & 3] = (b % (16777215u | 2));
  d ^= a;
  c = ((d * 576331186u) * (d << (c & 31)));
  [branch] if (int(((a & 3) != (c & 3) ? c : c)) >= int((countbits(uniforms[1].z)))) {
    [branch] if (((reversebits(b)) & 3) != ((id * 1u) & 3)) { c += (int((c & b)) < int(c) ? (id | 2862437466u) : (b / (id | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a += uint(int((v & 2316060658u)) >> (4294967295u & 31));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = a; b = t; }
    } }
  } else {
    [branch] if ((((a | u) ^ (u & 7u)) & 1) == 0) {
      b += (uint(max(int(uniforms[0].z), int(64u))) - 3910659700u);
      [forcecase] switch (c & 7) {
      case 6:
      default: {
        b ^= (int(u) >= int(min(id, b)) ? b : min(d, 2u));
        break;
      }
      case 3: {
        { precise uint t = uint(max(asfloat(a), asfloat(d))); c += t; }
        { uint t = a; a = b; b = t; }
        break;
      }
      case 7: {
        { precise uint t = uint(min(((asfloat(d) - 1e-3) - ((float(id & 0xFFFF) * 0.25) + -1.0)), max(float(id), -1.0))); b += t; }
        break;
      }
      }
      array[d & 3] = (((array[b & 3] ^ v) & 1) == 0 ? (b >> (3675312599u & 31)) : (d / (400646739u | 1)));
      array[(firstbithigh(d)) & 3] = uniforms[(countbits(d)) & 3].w;
    }
    { precise uint t = uint(saturate(((frac(abs(float(v)))) * float(int(d)))) * 255.0); c = t; }
    b ^= min(array[c & 3], (b / (b | 1)));
    d ^= uint(min(int((countbits(a))), int(4267637466u)));
  }
  [branch] if (((v | 31u) & 3) != ((c ^ 5u) & 3)) {
    [branch] if (((uint(abs(int(b)))) & 3) != ((d ^ 4020519382u) & 3)) {
      b += uniforms[min(id, b) & 3].w;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = uint(saturate(asfloat(a)) * 255.0); d = t; }
        [branch] if ((uint(max(int(a), int(3119356143u))) & 3) != (min(d, u) & 3)) { break; }
      } }
    }
    [branch] if (((((uniforms[1].z ^ v) & 1) == 0 ? v : u) & 3) != ((uniforms[0].z * u) & 3)) {
      [branch] if ((id & 7) < 2) {
        c ^= uniforms[0].z;
        a = (~uint(min(int(id), int(16777215u))));
        c = (int((v ^ b)) >= int(d) ? (a | c) : b);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((uint(abs(int(b)))) >= a) { d = ((b & 3686269039u) >> (c & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= id;
      } }
    }
    [branch] if (int(max(uniforms[1].z, u)) < int((int(b) >= int(a) ? c : a))) {
      [forcecase] switch (v & 7) {
      case 6: {
        d ^= (-min(c, id));
        break;
      }
      case 7: {
        b += id;
        array[b & 3] = (max(id, b) >> (uint(min(int(a), int(b))) & 31));
        break;
      }
      default: {
        v += ((firstbitlow(v)) << ((uniforms[1].z * v) & 31));
        break;
      }
      }
      { uint t = b; b = c; c = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = (array[b & 3] - 2414401862u);
      } }
      [branch] if (int(uniforms[0].z) < int((uniforms[2].z >> (b & 31)))) {
        b += a;
        d += (min(c, c) >> (0u & 31));
        c += uint(int(v) >> (id & 31));
        [branch] if (array[a & 3] < (d ^ 2776451430u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = ((frac(abs((round((float(a & 0xFFFF) * 0.25)))))) > float(int(id)) ? a : 1055285163u); d += t; }
      }
      { precise uint t = ((min(float(int(d)), asfloat(u)) * -1.0 + ((float(d & 0xFFFF) * 0.25) * float(int(uniforms[1].z)) + float(int(a)))) <= float(v) ? a : 2190539751u); a ^= t; }
      b = (~c);
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
