// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = d; c += t; }
  d = min(source[id % 42].x, (d << (a & 31)));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = uint(int((countbits(a))) >> ((b + u) & 31)); c += t; }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      c += (uint(abs(int((uint(abs(int(id))))))));
      { precise uint t = id; d ^= t; }
    } }
    [branch] if (int(max(c, 641u)) >= int(max(a, 2981997435u))) { { precise uint t = ((saturate(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).w)) != (floor(asfloat(id))) ? id : 64u); d ^= t; } continue; }
    [branch] if (((uniforms[2].z << (3172198367u & 31)) & 3) != (uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z)) & 3)) {
      a = ((d / (552349744u | 1)) * (countbits(c)));
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 6) { break; }
        d = ((b | c) / ((firstbithigh(c)) | 1));
        c ^= ((d << (235015381u & 31)) ^ array[a & 3]);
      } }
      [forcecase] switch (min(a, 135976044u) & 7) {
      case 3: {
        a = ((u + a) + 1u);
        break;
      }
      case 5: {
        { precise uint t = asuint(clamp(asfloat(v), -1e30, 1e30)); b += t; }
        array[uniforms[0].z & 3] = ((c >= c ? uniforms[2].z : u) / (3016452750u | 1));
        break;
      }
      default: {
        a = id;
        a += (max(d, c) & 2750777554u);
        break;
      }
      case 6: {
        a += min(min(c, a), (d + b));
        [branch] if ((c + 3252417261u) < max(c, v)) { d = (i0 & 16u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4: {
        a += (uint(min(int(a), int(c))) >> (16u & 31));
        break;
      }
      }
    }
  } }
  d ^= (uniforms[c & 3].w >= (~c) ? c : min(a, uniforms[2].z));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    v ^= uint(int((i0 + u)) >> ((u >> (379049512u & 31)) & 31));
    [branch] if (int((i0 - 1520777171u)) < int(uniforms[v & 3].w)) {
      c ^= (d + (d << (id & 31)));
      [branch] if ((uniforms[d & 3].w & 3) != ((b | a) & 3)) { array[u & 3] = min((d >> (3586752269u & 31)), (firstbithigh(i0))); break; }
      [branch] if (((texels.Load(int3(c & 7, a & 7, 0)).x ^ uniforms[u & 3].w) & 1) == 0) { break; }
      d = max(max(a, a), d);
    }
    [forcecase] switch (id & 7) {
    case 4: {
      [branch] if ((array[i0 & 3] & 3) != ((a % (id | 2)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(min(int(u), int(id))) & 7) {
      default: {
        [branch] if (int((b % (a | 2))) < int((a < id ? uniforms[2].z : i0))) { array[uint(int(d) >> (b & 31)) & 3] = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= typed[a & 63];
        break;
      }
      case 1:
      case 7:
      case 4: {
        b += uint(int(image.SampleLevel(nearest, (float2(((b & 3) != (i0 & 3) ? a : c) & 7, (int(b) >= int(c) ? d : b) & 7) + 0.5) / 8.0, 0).y));
        b += max(c, uint(min(int(id), int(c))));
        break;
      }
      case 2: {
        { precise uint t = (((float(d) + float(int(id))) + (float(int(id)) * float(int(d)))) < min(asfloat(c), image.SampleLevel(nearest, (float2(u & 7, c & 7) + 0.5) / 8.0, 0).z) ? b : 1014875285u); a += t; }
        a += (firstbithigh(uint(int(a) >> (3872646335u & 31))));
        break;
      }
      case 3: {
        { precise uint t = uint(saturate(image.SampleLevel(nearest, (float2(a & 7, d & 7) + 0.5) / 8.0, 0).z) * 255.0); d ^= t; }
        c = (u ^ 3506403459u);
        break;
      }
      }
      break;
    }
    case 6: {
      [branch] if ((~b) < (b % (b | 2))) {
        [branch] if (int((c - uniforms[2].z)) >= int(min(b, 2147483647u))) { c += uint(int((int(c) < int(a) ? d : c)) >> (typed[c & 63] & 31)); break; }
      } else {
        [branch] if (int(c) < int((a | 16u))) { c = (array[id & 3] / (16u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = uint(min((trunc(float(int(id)))), (floor(min((float(id & 0xFFFF) * 0.25), float(int(a))))))); a = t; }
        [branch] if (((b - id) & 3) != (array[id & 3] & 3)) { { uint t = a; a = c; c = t; } break; }
      }
      break;
    }
    default:
    case 7: {
      [branch] if (int(uint(min(int(b), int(4294967295u)))) >= int((reversebits(a)))) { break; }
      break;
    }
    }
    [branch] if ((uniforms[2].z % (2u | 2)) >= uniforms[i0 & 3].w) {
      [branch] if ((id & id) < (id | id)) {
        u ^= uniforms[(i0 >> (u & 31)) & 3].w;
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v = max((u | u), (countbits(uniforms[0].z)));
      } }
    }
  } }
  [branch] if ((~c) < (b - id)) {
    [branch] if ((id % (v | 2)) < (a >> (u & 31))) {
      { precise uint t = uint((min(-0.0, float(d)) - (round(float(d))))); c ^= t; }
      [branch] if ((id & 7) < 5) {
        a = (firstbitlow(max(b, 3263771779u)));
        d += ((d < b ? c : b) | (uint(abs(int(b)))));
      } else {
        { precise uint t = asuint(clamp((float(b) * 3.25 + ((float(b & 0xFFFF) * 0.25) * image.SampleLevel(nearest, (float2(b & 7, c & 7) + 0.5) / 8.0, 0).z + (float(c & 0xFFFF) * 0.25))), -1e30, 1e30)); d += t; }
        u ^= v;
        [branch] if (int(u) >= int((uniforms[2].z / (v | 1)))) { { precise uint t = asuint(clamp((ceil((0.5 - -1.0))), -1e30, 1e30)); b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      a += array[uint(max(int(a), int(c))) & 3];
      [branch] if (int(b) < int(uint(min(int(b), int(3527237145u))))) { d ^= ((a << (v & 31)) * (id ^ 1548129228u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    [branch] if (int((reversebits(c))) < int((int(uniforms[2].z) < int(c) ? a : u))) {
      { precise uint t = uint(asfloat(id)); d += t; }
      [forcecase] switch (v & 7) {
      case 4: {
        d += uint(max(int((reversebits(u))), int((id ^ c))));
        break;
      }
      case 1: {
        a = c;
        break;
      }
      case 5: {
        array[max(a, a) & 3] = a;
        { precise uint t = uint(int((float(int(a)) * float(a)))); b ^= t; }
        break;
      }
      case 3:
      case 0: {
        d = max((a ^ 2147483648u), d);
        u ^= ((~v) >> (1962860549u & 31));
        break;
      }
      }
    } else {
      b += (uint(min(int(a), int(3292918382u))) - v);
      array[(uniforms[0].z * c) & 3] = (c / ((d << (id & 31)) | 1));
      { precise uint t = (min(a, a) ^ uint(int(d) >> (4294967295u & 31))); d = t; }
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
