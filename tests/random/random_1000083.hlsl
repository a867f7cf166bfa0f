cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((int(uniforms[1].z) >= int(u) ? uniforms[0].z : v)) < int((uniforms[3].z - v))) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch ((id << (1097497638u & 31)) & 7) {
      default: {
        [branch] if ((id & 7) < 3) { u ^= uint(max(int(uint(max(int(v), int(4294967295u)))), int((uniforms[3].z - i0)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        { precise uint t = array[array[v & 3] & 3]; b ^= t; }
        break;
      }
      case 5: {
        c = (-id);
        break;
      }
      }
    } }
    b += (a + d);
    b ^= ((a >= uniforms[1].z ? a : id) | 2033308759u);
  } else {
    v += uniforms[2].z;
  }
  { uint t = d; d = c; c = t; }
  u ^= uint(max(int(uint(min(int(uniforms[1].z), int(uniforms[0].z)))), int(1899093933u)));
  [forcecase] switch (uniforms[1].z & 7) {
  case 3: {
    { precise uint t = min(max(b, a), b); b += t; }
    break;
  }
  case 1:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch ((c >> (id & 31)) & 7) {
      case 0: {
        [branch] if (int(array[d & 3]) >= int((~c))) { discard; }
        break;
      }
      default: {
        c += (uint(abs(int(d))));
        { precise uint t = ((frac(abs(max(float(int(b)), float(b))))) < float(id) ? uniforms[1].z : 3261146132u); d ^= t; }
        break;
      }
      case 1:
      case 3: {
        d = (uint(max(int(v), int(2800979566u))) << (4294967295u & 31));
        break;
      }
      }
      { uint t = a; a = d; d = t; }
      v ^= (int(u) >= int((v >> (u & 31))) ? (u & 2147483647u) : uint(max(int(u), int(i0))));
    } }
    break;
  }
  default: {
    [branch] if (int(uniforms[3].z) >= int(uint(int(uniforms[1].z) >> (1389862437u & 31)))) {
      { precise uint t = uint(saturate(max((-float(d)), float(int(id)))) * 255.0); c += t; }
      { precise uint t = b; d ^= t; }
    } else {
      { precise uint t = uint(((trunc((float(b & 0xFFFF) * 0.25))) * ((float(c & 0xFFFF) * 0.25) * -0.0 + -1.0))); c += t; }
      { uint t = b; b = c; c = t; }
    }
    break;
  }
  case 5:
  case 4: {
    [branch] if ((b | b) < b) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = c; c = d; d = t; }
        { precise uint t = uint(1e30); a ^= t; }
      } }
      [branch] if ((id / (1285926205u | 1)) >= uint(int(u) >> (641u & 31))) { b ^= array[max(c, 201937896u) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { precise uint t = max(uint(int((float(c & 0xFFFF) * 0.25))), max(id, id)); d ^= t; }
    }
    break;
  }
  }
  [branch] if (((d & b) & 3) != (min(u, c) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((i0 - 32u) & 7) {
      default: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 4: {
        v += uniforms[uint(int(uniforms[1].z) >> (65535u & 31)) & 3].w;
        c ^= c;
        break;
      }
      case 7: {
        b += (firstbithigh(array[a & 3]));
        d += ((c | b) - 2051563560u);
        break;
      }
      }
      [branch] if (max(a, b) < (c | i0)) {
        { uint t = c; c = d; d = t; }
        c += uniforms[1].z;
        v = (firstbithigh(max(v, v)));
      }
    } }
    { precise uint t = uint(int(((trunc(float(int(b)))) * float(a) + (2.5e9 * float(int(a)) + asfloat(b))))); a += t; }
  } else {
    { precise uint t = ((id >> (u & 31)) - 1u); d = t; }
    [branch] if ((uniforms[0].z & uniforms[0].z) < uint(int(u) >> (v & 31))) { d += ((id + 1305818015u) % ((v - 2973881987u) | 2)); discard; }
  }
  [branch] if ((id & 7) < 4) {
    array[uint(min(int(b), int(4178072117u))) & 3] = ((id | id) + uint(min(int(id), int(c))));
    b ^= (a ^ 1449840112u);
    [branch] if (((u >> (uniforms[2].z & 31)) & 3) != ((uniforms[0].z & 1u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d += ((c / (3605054890u | 1)) | array[c & 3]);
  }
  [branch] if (((v - u) & 3) != ((countbits(v)) & 3)) { discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (uint(abs(int(uniforms[1].z))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uniforms[2].z) >= int((b % (id | 2)))) {
      { precise uint t = (countbits((b >> (c & 31)))); c ^= t; }
      a = (d / (65u | 1));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v = (max(i0, uniforms[2].z) | 7u);
        d = ((a & a) ^ 16777215u);
        { precise uint t = (float(b) != (-(trunc(0.5))) ? id : 676781315u); d ^= t; }
        [branch] if (((min(i0, i1) ^ v) & 1) == 0) { continue; }
      } }
      [branch] if (int((i0 & u)) >= int(uint(min(int(v), int(u))))) { array[(c * 4208988489u) & 3] = (countbits((c >> (c & 31)))); break; }
    }
    b ^= b;
    [branch] if (((u % (532842715u | 2)) & 3) != ((reversebits(c)) & 3)) { continue; }
    c ^= (int(uint(int(a) >> (c & 31))) < int(uniforms[i0 & 3].w) ? max(id, 5u) : (d >> (c & 31)));
  } }
  [branch] if ((uint(max(int(a), int(a))) & 3) != ((d - 3649926091u) & 3)) {
    [branch] if (uint(max(int(v), int(uniforms[3].z))) >= (v % (4236541045u | 2))) {
      [branch] if (d >= (c - 2u)) {
        b = (min(d, 1573200002u) / (1518957977u | 1));
        a += ((c >> (983880998u & 31)) << (2085592726u & 31));
        b ^= uint(min(int(uint(max(int(b), int(2213969732u)))), int(id)));
      } else {
        { precise uint t = (((trunc(asfloat(d))) + (float(a) - float(int(b)))) > float(id) ? a : 944472046u); b = t; }
        [branch] if ((c - 1u) < (countbits(c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= d;
      }
      [forcecase] switch (uint(max(int(v), int(v))) & 7) {
      default: {
        { uint t = a; a = b; b = t; }
        { precise uint t = uint(int(min(max(float(a), float(b)), min(asfloat(uniforms[1].z), float(v))))); d += t; }
        break;
      }
      case 4: {
        u += max((u % (u | 2)), uint(max(int(uniforms[3].z), int(641u))));
        break;
      }
      case 6: {
        { precise uint t = a; b += t; }
        break;
      }
      case 0: {
        a ^= (uint(max(int(c), int(5u))) / ((b - 2366390717u) | 1));
        break;
      }
      }
    } else {
      array[min(d, id) & 3] = ((c ^ 3122999265u) * uint(max(int(v), int(2342320113u))));
    }
  }
  c = (max(a, a) % (0u | 2));
  v = u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    d ^= ((uniforms[3].z - uniforms[0].z) ^ array[id & 3]);
    [branch] if (int(d) >= int(uint(int(c) >> (id & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = d; d = a; a = t; }
    c ^= (countbits((a - 3u)));
  } }
  [forcecase] switch ((u << (uniforms[0].z & 31)) & 7) {
  case 7: {
    c += uint(max(int((id % (641u | 2))), int(271481781u)));
    [branch] if ((((v % (v | 2)) ^ (u ^ 1351643993u)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = b;
        c += id;
      } }
    }
    break;
  }
  case 2: {
    [branch] if (uniforms[u & 3].w < ((uniforms[0].z & 3) != (u & 3) ? u : v)) { b ^= ((id & 7) < 2 ? (id + c) : (c + 4294967295u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [forcecase] switch ((uniforms[2].z - u) & 7) {
    case 4: {
      u ^= ((v ^ v) * (v & 2052583963u));
      [forcecase] switch ((a / (3007332795u | 1)) & 7) {
      case 2:
      case 3:
      case 6: {
        d ^= c;
        [branch] if (int(id) < int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        b = ((a ^ 255u) | 5u);
        break;
      }
      case 1: {
        array[d & 3] = ((a >> (1691906039u & 31)) * 1239442474u);
        { precise uint t = uint(int(max(asfloat(d), (0.5 - asfloat(d))))); d = t; }
        break;
      }
      default: {
        [branch] if (int(a) >= int(id)) { { precise uint t = uint(min(((-float(a)) * 1e30), float(int(d)))); c ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    case 5:
    default: {
      c += (min(d, d) << ((u + 1202634173u) & 31));
      c ^= uint(max(int(max(v, id)), int(636117358u)));
      break;
    }
    }
    break;
  }
  case 4: {
    [forcecase] switch (uint(max(int(d), int(573778226u))) & 7) {
    case 1:
    case 0:
    case 5: {
      [branch] if (int(array[a & 3]) < int((int(c) < int(id) ? b : a))) {
        c ^= uint(min(int(d), int(65u)));
        array[(-uniforms[1].z) & 3] = c;
        b = (max(d, 3u) % ((a % (a | 2)) | 2));
        { precise uint t = uint(((3.25 * float(int(id))) * max(asfloat(id), float(b)))); c += t; }
      }
      break;
    }
    case 4: {
      [branch] if ((u >> (65535u & 31)) >= uniforms[0].z) {
        array[max(c, 641u) & 3] = array[(c ^ 2064170095u) & 3];
      }
      break;
    }
    case 2: {
      [forcecase] switch ((c << (c & 31)) & 7) {
      case 1: {
        [branch] if (array[d & 3] < (d ^ id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 6: {
        d += a;
        { uint t = c; c = a; a = t; }
        break;
      }
      }
      [branch] if (int(min(u, 4014359131u)) >= int((uniforms[2].z | 65535u))) {
        c = b;
        b = ((b < c ? b : a) + 1466338950u);
        d ^= (-b);
      }
      break;
    }
    }
    break;
  }
  default: {
    a += c;
    [branch] if (uniforms[u & 3].w < min(uniforms[0].z, uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  u = (min(uniforms[2].z, u) % ((firstbitlow(uniforms[3].z)) | 2));
  c += c;
  [branch] if (int((u < c ? u : c)) >= int((int(d) >= int(uniforms[0].z) ? c : c))) {
    [forcecase] switch ((id << (32u & 31)) & 7) {
    case 5: {
      array[(a + c) & 3] = b;
      break;
    }
    default: {
      b ^= (uint(int(u) >> (297789718u & 31)) % (((id & 7) < 4 ? a : c) | 2));
      a ^= array[a & 3];
      break;
    }
    case 1: {
      [branch] if (uniforms[3].z < v) {
        b ^= d;
        b += c;
        array[(id + 1972859017u) & 3] = uint(min(int((id % (d | 2))), int((c & d))));
      } else {
        c += (firstbithigh(b));
      }
      break;
    }
    case 6: {
      { precise uint t = ((c / (d | 1)) * 3950356304u); b ^= t; }
      break;
    }
    }
  }
  a += (int((id + d)) >= int(uint(int(d) >> (1u & 31))) ? ((id & 3) != (a & 3) ? d : id) : b);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 8;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
