// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { precise uint t = uint((float(v) * (0.5 * float(a) + float(u)) + float(b))); c += t; }
  } }
  { precise uint t = uint(int(float(int(c)))); b ^= t; }
  a = (reversebits((countbits(d))));
  [forcecase] switch ((v << (uniforms[1].z & 31)) & 7) {
  default: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = a; a = b; b = t; }
    } }
    a += (uint(abs(int((int(d) >= int(id) ? u : u)))));
    break;
  }
  case 2: {
    d = (u ^ d);
    break;
  }
  case 5: {
    d = (d ^ (firstbithigh(b)));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      d = (uint(int(c) >> (693360200u & 31)) >> ((firstbitlow(b)) & 31));
      [forcecase] switch ((int(u) >= int(u) ? u : uniforms[0].z) & 7) {
      case 4:
      case 5:
      case 6: {
        [branch] if ((int(v) >= int(a) ? d : b) >= b) { { precise uint t = uint(min(((float(d) * (float(u & 0xFFFF) * 0.25) + float(b)) - (asfloat(c) * float(d) + asfloat(i0))), (ceil((float(b & 0xFFFF) * 0.25))))); d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        [branch] if (max(v, 492664577u) < max(uniforms[2].z, i0)) { break; }
        break;
      }
      default: {
        array[i0 & 3] = uniforms[typed[uniforms[3].z & 63] & 3].w;
        b += (firstbitlow((b / (u | 1))));
        break;
      }
      case 1: {
        a = id;
        { precise uint t = (uniforms[b & 3].w / ((uint(abs(int(d)))) | 1)); b += t; }
        break;
      }
      }
    } }
    break;
  }
  case 6: {
    a += (int(min(c, 3829019569u)) >= int(raw.Load((a & 63) * 4)) ? uint(min(int(b), int(2056773207u))) : (countbits(d)));
    c = (array[b & 3] >= uint(max(int(b), int(1966098059u))) ? uniforms[c & 3].w : (c << (a & 31)));
    break;
  }
  }
  [branch] if (raw.Load((uniforms[3].z & 63) * 4) < min(uniforms[0].z, 64u)) {
    [forcecase] switch (uniforms[uniforms[3].z & 3].w & 7) {
    case 3: {
      v = uint(int(min(v, 3737774418u)) >> ((uniforms[2].z * u) & 31));
      break;
    }
    case 6: {
      [branch] if (int(uint(max(int(uniforms[2].z), int(2903966043u)))) >= int((u >= uniforms[3].z ? u : uniforms[3].z))) {
        a += (v + 618463258u);
        [branch] if (((d ^ array[a & 3]) & 1) == 0) { array[b & 3] = (-(c % (76857267u | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = asuint(clamp((0.5 - (float(int(d)) - float(d))), -1e30, 1e30)); b = t; }
      }
      break;
    }
    case 5: {
      array[(uniforms[0].z % (3715025922u | 2)) & 3] = array[(a + d) & 3];
      [branch] if (uint(min(int(a), int(3169831562u))) < (d >> (d & 31))) {
        b = (int((d / (a | 1))) >= int(max(uniforms[2].z, v)) ? array[d & 3] : (u + id));
        d = min(uint(min(int(b), int(2147483648u))), (int(a) >= int(c) ? c : d));
      } else {
        { precise uint t = uint(int((saturate((floor((float(d & 0xFFFF) * 0.25))))))); d += t; }
        a = v;
        d += array[(v + 1104570955u) & 3];
      }
      break;
    }
    }
    b ^= (uint(min(int(a), int(v))) * (id % (a | 2)));
  }
  [branch] if ((c >> (2805088953u & 31)) < (c & 2u)) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      b += uint(min(int(array[a & 3]), int(65535u)));
      b = c;
      [branch] if ((id & 7) < 3) {
        { precise uint t = (((float(b) + -0.0) * (float(int(id)) + float(int(b)))) != (frac(abs((float(c & 0xFFFF) * 0.25)))) ? i0 : 1056944376u); a ^= t; }
        [branch] if ((a << (d & 31)) >= typed[d & 63]) { b = d; break; }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((i1 | 546717542u) < (uniforms[1].z >> (i0 & 31))) { array[d & 3] = (((b % (a | 2)) & 3) != ((firstbithigh(c)) & 3) ? uint(int(c) >> (a & 31)) : id); continue; }
        v = uint(max(int((i1 < i1 ? uniforms[3].z : i0)), int(3680102251u)));
        [branch] if ((uniforms[u & 3].w & 3) != ((v | 838376434u) & 3)) { { precise uint t = uint(min(int(a), int(1389988582u))); d = t; } continue; }
      } }
    } }
    { precise uint t = uint(saturate(max((ceil(float(int(a)))), ((float(uniforms[1].z & 0xFFFF) * 0.25) + float(int(u))))) * 255.0); d += t; }
  } else {
    { precise uint t = asuint(clamp(((float(id & 0xFFFF) * 0.25) * (floor((float(b & 0xFFFF) * 0.25)))), -1e30, 1e30)); c ^= t; }
    { precise uint t = asuint(clamp((frac(abs((2.5e9 + asfloat(c))))), -1e30, 1e30)); a += t; }
    a ^= min(a, (b >> (255u & 31)));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = uint(max(((-1.0 * float(id)) * float(int(i0))), (65536.0 * float(i1) + asfloat(d)))); a += t; }
        [branch] if ((array[uniforms[1].z & 3] & 3) != (uint(int(v) >> (d & 31)) & 3)) { array[(a + i1) & 3] = (b + (b + 255u)); break; }
      } }
      [forcecase] switch ((a / (id | 1)) & 7) {
      case 6: {
        { precise uint t = uint(saturate((abs((float(uniforms[2].z & 0xFFFF) * 0.25)))) * 255.0); a = t; }
        v += uniforms[2].z;
        break;
      }
      case 5: {
        [branch] if (v >= id) { break; }
        break;
      }
      case 0: {
        u ^= min((int(i0) >= int(u) ? uniforms[2].z : v), (uniforms[3].z < i0 ? v : i0));
        [branch] if (int(uint(max(int(i0), int(1876214457u)))) >= int((a | 3132717270u))) { break; }
        break;
      }
      case 2: {
        { uint t = c; c = b; b = t; }
        [branch] if (v >= source[uniforms[1].z % 42].y) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default:
      case 1: {
        d ^= uint(min(int(c), int((b >> (d & 31)))));
        [branch] if (int(max(i0, 641u)) >= int((u ^ 1u))) { c = min((c << (a & 31)), b); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } }
  }
  [branch] if (c >= (a - c)) {
    [forcecase] switch ((firstbithigh(c)) & 7) {
    default:
    case 2: {
      a = array[array[c & 3] & 3];
      break;
    }
    case 7:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[(b << (d & 31)) & 3] = a;
        array[(c << (v & 31)) & 3] = ((uint(int(a) >> (d & 31)) & 3) != (uniforms[d & 3].w & 3) ? (id ^ 3698321682u) : uint(min(int(c), int(i0))));
        a ^= uint(max(int(uint(min(int(c), int(1124942569u)))), int(id)));
        d ^= (array[c & 3] / ((firstbitlow(a)) | 1));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a = source[b % 42].z;
        u += uniforms[(uniforms[1].z ^ 3659094097u) & 3].w;
        array[c & 3] = (uint(max(int(b), int(1968447207u))) ^ (d | id));
      } }
      break;
    }
    case 6: {
      d += ((b << (0u & 31)) + uint(min(int(a), int(2861841483u))));
      [branch] if ((v & 3) != ((reversebits(uniforms[1].z)) & 3)) {
        { precise uint t = (max(d, id) * id); d += t; }
        array[typed[a & 63] & 3] = a;
        b += uint(max(int(c), int((c - 7u))));
      }
      break;
    }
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
